/*
 * Passes each time update of an endless animation to the callback, if set.
 */
#include "widgets/frame_ticker.h"

FrameTicker::FrameTicker(std::function<void()> onFrame, QObject *parent)
    : QAbstractAnimation(parent)
    , m_onFrame(std::move(onFrame))
{
}

void FrameTicker::updateCurrentTime(int)
{
    if (m_onFrame)
        m_onFrame();
}
