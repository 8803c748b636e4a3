/*
 * Keeps a column of payment rows in step with the list it is given, under a heading and a text for
 * the empty case. setPayments replaces the whole content on every call and matches rows to
 * payments by position, while retranslate sets only the heading and the empty text.
 */
#include "screens/account/payments_card.h"

#include "l10n/app_localizations.h"
#include "screens/account/card_heading.h"
#include "screens/account/payment_row.h"
#include "theme/theme.h"
#include "widgets/card.h"
#include "widgets/label.h"

#include <QEvent>
#include <QVBoxLayout>

// Until the first setPayments there are no rows and the empty text is not hidden.
PaymentsCard::PaymentsCard(QWidget *parent)
    : QWidget(parent)
    , m_heading(new CardHeading(QStringLiteral("receipt"), Inks::primary))
    , m_empty(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_list(new QVBoxLayout)
{
    setObjectName(QStringLiteral("subscription_payments_card"));
    auto *card = new Card;
    QVBoxLayout *body = card->body();
    body->setSpacing(Theme::current().spacing.sm);
    body->addWidget(m_heading);
    m_empty->setObjectName(QStringLiteral("payments_empty"));
    m_empty->setWordWrap(true);
    body->addWidget(m_empty);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    body->addLayout(m_list);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    retranslate();
}

void PaymentsCard::setPayments(const QList<PaymentRecord> &payments)
{
    // Rows are reused in place; only the count changes the tree.
    const qsizetype shown = std::min<qsizetype>(payments.size(), shownMax);
    // Deleting a row also takes it out of its layout and parent, so only m_rows needs care:
    // takeLast drops the pointer first.
    while (m_rows.size() > shown)
        delete m_rows.takeLast();
    for (qsizetype i = 0; i < shown; ++i) {
        // True only past the rows at hand: going from 3 payments to 5, rows 0 to 2 are filled
        // again and rows 3 and 4 are made. A new row is appended before it is used below.
        if (i == m_rows.size()) {
            auto *row = new PaymentRow;
            m_list->addWidget(row);
            m_rows.append(row);
        }
        m_rows[i]->setPayment(payments[i]);
    }
    // An empty list has removed all rows by now, which brings the text back.
    m_empty->setVisible(m_rows.isEmpty());
}

void PaymentsCard::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_heading->setTitle(texts->subscriptionHistory());
    m_empty->setText(texts->subscriptionHistoryEmpty());
}

void PaymentsCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
