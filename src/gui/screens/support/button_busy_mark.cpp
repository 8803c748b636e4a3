/*
 * Lays a child widget over a button and keeps it at the button's size by watching its resize
 * events, as no layout places it there. It starts hidden; the owner shows it while busy and clears
 * the button's label itself.
 */
#include "screens/support/button_busy_mark.h"

#include "widgets/label.h"
#include "widgets/progress_indicator.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>

ButtonBusyMark::ButtonBusyMark(QAbstractButton *button)
    : QWidget(button)
    , m_indicator(new ProgressIndicator(16))
    , m_text(new Label({}, Label::Style::labelLarge, Label::Tone::muted))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The name is read once, so the button needs its object name before the mark is made.
    m_indicator->setObjectName(button->objectName() + QStringLiteral("_progress"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(m_indicator, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_text->hide();
    button->installEventFilter(this);
    setGeometry(button->rect());
    hide();
}

void ButtonBusyMark::setText(const QString &text)
{
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
}

int ButtonBusyMark::neededWidth() const
{
    return layout()->sizeHint().width() + 16;
}

bool ButtonBusyMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The resize is only observed and passed on, so the button still handles it.
    return QWidget::eventFilter(watched, event);
}
