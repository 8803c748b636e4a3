/*
 * Sends a typed promo code to the account provider and reports the result under the field. _apply
 * drives one attempt: it locks the card, awaits the provider, unlocks, records an outcome and,
 * after a success, awaits the action given at construction. setBusy and showOutcome only store
 * state and then call retranslate, which is the one place that turns the busy flag and the outcome
 * into texts and visibility. A language change can therefore redraw the card at any moment, in the
 * middle of a request too.
 */
#include "screens/account/promo_card.h"

#include "account/account_provider.h"
#include "controlplane/api_exception.h"
#include "l10n/app_localizations.h"
#include "l10n/promo_error_text.h"
#include "screens/account/card_heading.h"
#include "screens/support/button_busy_mark.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/card.h"
#include "widgets/filled_button.h"
#include "widgets/label.h"
#include "widgets/text_field.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

PromoCard::PromoCard(AccountProvider &account, Action redeemed, QWidget *parent)
    : QWidget(parent)
    , m_account(&account)
    , m_redeemed(std::move(redeemed))
    , m_heading(new CardHeading(QStringLiteral("tag"), Inks::primary))
    , m_code(new TextField)
    , m_success(new Label(QString(), Label::Style::bodySmall, Label::Tone::primary))
    , m_error(new Label(QString(), Label::Style::bodySmall, Label::Tone::error))
    , m_apply(new FilledButton)
    , m_busyMark(nullptr)
{
    setObjectName(QStringLiteral("subscription_promo_card"));
    const Spacing &s = Theme::current().spacing;
    auto *card = new Card;
    QVBoxLayout *body = card->body();
    body->setSpacing(s.sm);
    body->addWidget(m_heading);
    m_code->setObjectName(QStringLiteral("redeem-promo-code"));
    // These are hints to the input method and do not alter the text; the code is sent as typed,
    // apart from the trimming in _apply.
    m_code->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    body->addWidget(m_code);
    m_success->setObjectName(QStringLiteral("redeem-promo-success"));
    m_success->setWordWrap(true);
    m_success->hide();
    body->addWidget(m_success);
    m_error->setObjectName(QStringLiteral("redeem-promo-error"));
    m_error->setWordWrap(true);
    m_error->hide();
    body->addWidget(m_error);
    m_apply->setObjectName(QStringLiteral("redeem-promo-apply"));
    // Needed before the first attempt, since setBusy uses the mark without a null check.
    m_busyMark = new ButtonBusyMark(m_apply);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_apply);
    body->addLayout(row);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    // Enter and the button share one path, so the checks at the top of _apply hold for both.
    const auto apply = [this] {
        startDetached(_apply(), QStringLiteral("[subscription] promo"));
    };
    connect(m_code, &QLineEdit::returnPressed, this, apply);
    connect(m_apply, &QAbstractButton::clicked, this, apply);
    retranslate();
}

QCoro::Task<void> PromoCard::_apply()
{
    // The card can be destroyed while the request is pending, so everything after the await goes
    // through this guarded pointer.
    QPointer<PromoCard> self(this);
    const QString code = m_code->text().trimmed();
    // Blank input, a second attempt during a running one and a provider that is already gone all
    // end here, before any state changes.
    if (code.isEmpty() || m_busy || !m_account)
        co_return;
    // Read before setBusy, because disabling the focused field or button makes Qt take the focus
    // away from it.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    AccountProvider &account = *m_account;
    setBusy(true);
    // Removes the message of the previous attempt while the new one runs.
    showOutcome(Outcome::none);
    Outcome outcome = Outcome::generic;
    qint64 days = 0;
    QString refusal;
    try {
        QCoro::Task<PromoRedemption> request = account.redeemPromo(code);
        const PromoRedemption redemption = co_await std::move(request);
        days = redemption.benefitDays;
        // A benefit of 30 days gives the message with the number; 0 or less gives the general
        // success message.
        outcome = days >= 1 ? Outcome::days : Outcome::generic;
    } catch (const ApiException &refused) {
        outcome = Outcome::refused;
        // Kept as received and turned into text by retranslate, so the message can follow the
        // language.
        refusal = refused.message();
    } catch (...) {
        // Any other failure leaves the refusal empty, and the card still leaves its busy state
        // below.
        outcome = Outcome::refused;
    }
    if (!self)
        co_return;
    // Enabled again before the focus is given back, as a disabled widget cannot take it.
    self->setBusy(false);
    self->showOutcome(outcome, days, refusal);
    if (outcome == Outcome::refused) {
        // The code stays as typed, ready to be corrected.
        if (hadFocus)
            self->m_code->setFocus();
        co_return;
    }
    self->m_code->clear();
    if (hadFocus)
        self->m_code->setFocus();
    // Calling an empty std::function would throw, so a card without an action stops here.
    if (!self->m_redeemed)
        co_return;
    QCoro::Task<void> reload = self->m_redeemed();
    co_await std::move(reload);
}

// Ends in retranslate because the button's label depends on the busy flag.
void PromoCard::setBusy(bool busy)
{
    m_busy = busy;
    m_code->setEnabled(!busy);
    m_apply->setEnabled(!busy);
    m_busyMark->setVisible(busy);
    retranslate();
}

// All three values are replaced together, so a day count or refusal from an earlier attempt cannot
// linger in a later message.
void PromoCard::showOutcome(Outcome outcome, qint64 days, const QString &code)
{
    m_outcome = outcome;
    m_days = days;
    m_refusal = code;
    retranslate();
}

void PromoCard::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_heading->setTitle(texts->promoCode());
    m_code->setPlaceholderText(texts->promoCodeHint());
    m_code->setAccessibleName(texts->promoCode());
    // The label gives way to the indicator while the code is checked; the button keeps its width.
    m_apply->setText(m_busy ? QString() : texts->promoApply());
    m_apply->setAccessibleName(texts->promoApply());
    // Measured from the full label and not from the current text, which is empty while busy. A
    // label 60 px wide gives a minimum of 60 + 48 = 108 px in both states.
    m_apply->setMinimumWidth(m_apply->fontMetrics().horizontalAdvance(texts->promoApply()) + 48);
    // Success stays empty for none and refused, and the error stays empty for every other outcome,
    // so at most one of the two labels shows.
    QString success;
    if (m_outcome == Outcome::days)
        success = texts->promoSuccessDays(int(m_days));
    else if (m_outcome == Outcome::generic)
        success = texts->promoSuccessGeneric();
    m_success->setText(success);
    m_success->setVisible(!success.isEmpty());
    const QString error =
        m_outcome == Outcome::refused ? promoErrorText(m_refusal, *texts) : QString();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_code->setError(!error.isEmpty());
}

void PromoCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
