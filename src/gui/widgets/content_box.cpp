/*
 * Answers layout queries from its one child and places that child by hand, as the box has no
 * layout.
 */
#include "widgets/content_box.h"

#include <QEvent>

ContentBox::ContentBox(QWidget *content, int maxWidth, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_maxWidth(maxWidth)
{
    content->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
}

QSize ContentBox::sizeHint() const
{
    return m_content ? m_content->sizeHint().boundedTo(QSize(m_maxWidth, QWIDGETSIZE_MAX))
                     : QSize();
}

QSize ContentBox::minimumSizeHint() const
{
    return m_content ? m_content->minimumSizeHint() : QSize();
}

bool ContentBox::hasHeightForWidth() const
{
    return m_content && m_content->hasHeightForWidth();
}

int ContentBox::heightForWidth(int width) const
{
    // Measured at the width resizeEvent() will give: with a maximum of 600, a box 1000 wide asks
    // for the height at 600.
    return m_content ? m_content->heightForWidth(qMin(width, m_maxWidth)) : -1;
}

void ContentBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The guarded pointer turns null if the content is deleted first.
    if (!m_content)
        return;
    const int w = qMin(width(), m_maxWidth);
    // Width 1000 with maximum 600 puts x at 200; at or below the maximum x is 0.
    m_content->setGeometry((width() - w) / 2, 0, w, height());
}

bool ContentBox::event(QEvent *event)
{
    // The content's size hints are this box's; a change of theirs is a change of ours.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}
