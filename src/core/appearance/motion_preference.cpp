/*
 * Caches the host's reduced-motion answer and signals changes to it. The timer and settingChanged
 * both lead to refresh(), so reads may overlap, and m_reads numbers them.
 */
#include "appearance/motion_preference.h"

#include "platform/reduced_motion_reader.h"
#include "util/async.h"

#include <QTimer>

MotionPreference::MotionPreference(ReducedMotionReader &reader, QObject *parent)
    : QObject(parent)
    , m_reader(&reader)
{
    connect(&reader, &ReducedMotionReader::settingChanged, this,
            [this] { startDetached(refresh(), QStringLiteral("motion preference: refresh")); });
    QTimer::singleShot(
        0, this, [this] { startDetached(refresh(), QStringLiteral("motion preference: load")); });
}

MotionPreference &MotionPreference::system()
{
    // Built before holder and therefore destroyed after it, since holder keeps a pointer to it.
    static const std::unique_ptr<ReducedMotionReader> reader = ReducedMotionReader::createSystem();
    static MotionPreference holder(*reader);
    return holder;
}

QCoro::Task<void> MotionPreference::refresh()
{
    if (!m_reader)
        co_return;
    QPointer<MotionPreference> self(this);
    const quint64 read = ++m_reads;
    const std::optional<bool> answer = co_await m_reader->read();
    if (!self || read != m_reads)
        co_return;
    const bool reduce = answer.value_or(false);
    // The first answer notifies even when it is false, because loaded() changes with it.
    const bool differs = reduce != m_reduce || !m_loaded;
    m_loaded = true;
    m_reduce = reduce;
    if (differs)
        emit changed();
}
