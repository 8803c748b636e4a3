/*
 * Offers a field and a send button but sends nothing itself: a click emits sendRequested(), and
 * the owner reads text(), switches setSending() and calls clear(). The button's label depends on
 * both the language and the sending state, so both changes go through retranslate().
 */
#include "screens/support/composer.h"

#include "l10n/app_localizations.h"
#include "screens/support/button_busy_mark.h"
#include "screens/support/multi_line_field.h"
#include "theme/theme.h"
#include "widgets/filled_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

Composer::Composer(QWidget *parent)
    : QWidget(parent)
    , m_field(new MultiLineField(1, 5, maxLength))
    , m_send(new FilledButton)
    , m_busy(nullptr)
{
    setObjectName(QStringLiteral("composer"));
    m_field->setObjectName(QStringLiteral("composer_field"));
    m_send->setObjectName(QStringLiteral("composer_send"));
    // Made only after the button has its name, since the mark derives the name of its indicator
    // from it: composer_send_progress.
    m_busy = new ButtonBusyMark(m_send);
    const Spacing &s = Theme::current().spacing;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.lg, s.md, s.lg, s.md);
    row->setSpacing(s.sm);
    row->addWidget(m_field, 1, Qt::AlignBottom);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    connect(m_send, &QAbstractButton::clicked, this, &Composer::sendRequested);
    setFocusProxy(m_field);
    retranslate();
}

QString Composer::text() const
{
    return m_field->toPlainText();
}

void Composer::clear()
{
    m_field->clear();
}

void Composer::setSending(bool sending)
{
    m_sending = sending;
    m_field->setEnabled(!sending);
    // A disabled button also keeps a second click from requesting the same reply again.
    m_send->setEnabled(!sending);
    m_busy->setVisible(sending);
    retranslate();
}

void Composer::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_field->setPlaceholderText(texts->ticketReplyHint());
    m_field->setAccessibleName(texts->ticketReplyHint());
    // The label gives way to the indicator while sending; the button keeps its width.
    m_send->setText(m_sending ? QString() : texts->ticketSend());
    // The visible label is empty while sending, so the accessible name has to say what the button
    // is doing.
    m_send->setAccessibleName(m_sending ? texts->ticketSending() : texts->ticketSend());
    // Measured from the send label even while it is cleared. A label 32 px wide gives a minimum of
    // 80 px in both states.
    m_send->setMinimumWidth(m_send->fontMetrics().horizontalAdvance(texts->ticketSend()) + 48);
}

void Composer::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.fillRect(rect(), theme.background);
    p.fillRect(QRect(0, 0, width(), 1), theme.divider);
}

void Composer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
