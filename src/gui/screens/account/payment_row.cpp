/*
 * Turns a payment record into an icon and three labels. setPayment is the one entry for data: it
 * keeps the record and fills the parts through the static helpers amountText, _formatDate and
 * lookOf, which depend on no row and can be used alone. Alignment is separate from the data and is
 * set again when the layout direction changes.
 */
#include "screens/account/payment_row.h"

#include "screens/signin/reading_alignment.h"
#include "theme/theme.h"
#include "widgets/icon_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

PaymentRow::PaymentRow(QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconLabel(QStringLiteral("hourglass"), 18, Inks::muted))
    , m_amount(new Label(QString(), Label::Style::titleSmall))
    , m_detail(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
    , m_status(new Label(QString(), Label::Style::labelSmall, Label::Tone::muted))
{
    setObjectName(QStringLiteral("payment_row"));
    const Spacing &s = Theme::current().spacing;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, s.sm, 0, s.sm);
    row->setSpacing(s.md);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(s.xxs);
    m_amount->setObjectName(QStringLiteral("payment_amount"));
    m_detail->setObjectName(QStringLiteral("payment_detail"));
    alignTexts();
    texts->addWidget(m_amount);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    m_status->setObjectName(QStringLiteral("payment_status"));
    row->addWidget(m_status, 0, Qt::AlignVCenter);
}

void PaymentRow::alignTexts()
{
    // Amounts and dates are Latin text: they would otherwise hug the left edge in Persian.
    m_amount->setAlignment(readingAlignment());
    m_detail->setAlignment(readingAlignment());
}

void PaymentRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The alignment set earlier is a fixed value, so it has to be worked out again when the
    // interface turns between left-to-right and right-to-left.
    if (event->type() == QEvent::LayoutDirectionChange)
        alignTexts();
}

QString PaymentRow::amountText(qint64 cents, const QString &currency)
{
    // Whole cents, so that no amount is rounded on its way to text.
    const qint64 magnitude = cents < 0 ? -cents : cents;
    // The sign is written apart from the digits, as -5 / 100 is 0 and would lose it: -5 gives
    // "-0.05". The remainder is padded to two digits, so 1905 gives "19.05" and not "19.5".
    QString out = (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
                  u'.' + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return out + u' ' + currency.toUpper();
}

QString PaymentRow::_formatDate(const QDateTime &time)
{
    // The day is that of the user's time zone: 23:30 UTC on the 1st shows as the 2nd at UTC+3. An
    // invalid time gives an empty text.
    return time.isValid() ? time.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"))
                          : QString();
}

// The match is exact and case-sensitive, so "Failed" would get the look of the last line.
PaymentRow::Look PaymentRow::lookOf(const QString &status)
{
    if (status == u"succeeded")
        return {QStringLiteral("check"), Inks::primary, Label::Tone::primary};
    if (status == u"refunded")
        return {QStringLiteral("replay"), Inks::warningStrong, Label::Tone::warningStrong};
    if (status == u"failed")
        return {QStringLiteral("close"), Inks::error, Label::Tone::error};
    // Any status not named above, also an empty one, looks like a payment still under way.
    return {QStringLiteral("hourglass"), Inks::muted, Label::Tone::muted};
}

void PaymentRow::setPayment(const PaymentRecord &payment)
{
    m_payment = payment;
    // One look feeds both the icon's ink and the status tone, which keeps the two in the same
    // colour.
    const Look look = lookOf(payment.status);
    m_icon->setIcon(look.icon, look.ink);
    m_amount->setText(amountText(payment.amountCents, payment.currency));
    m_detail->setText(payment.provider + QStringLiteral(" · ") + _formatDate(payment.createdAt));
    m_status->setTone(look.tone);
    m_status->setText(payment.status.toUpper());
}
