/*
 * Takes an invite code, sends it to the account provider and shows either a refusal under the
 * field or a line saying it was applied. Return and the button both lead to _apply(), which moves
 * the card through busy to refused or applied. The setters store that state and let retranslate()
 * derive the texts from it, so a language change rewords a visible refusal too. After success the
 * form stays hidden, and the owner's action, if given, runs last.
 */
#include "screens/account/invite_code_card.h"

#include "account/account_provider.h"
#include "controlplane/api_exception.h"
#include "l10n/app_localizations.h"
#include "screens/account/card_heading.h"
#include "screens/signin/referral_code.h"
#include "screens/support/button_busy_mark.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/card.h"
#include "widgets/filled_button.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/text_field.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

InviteCodeCard::InviteCodeCard(AccountProvider &account, Action applied, QWidget *parent)
    : QWidget(parent)
    , m_account(&account)
    , m_appliedAction(std::move(applied))
    , m_heading(new CardHeading(QStringLiteral("gift"), Inks::primary))
    , m_subtitle(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
    , m_applied(new QWidget)
    , m_appliedText(new Label(QString(), Label::Style::bodyMedium, Label::Tone::primary))
    , m_form(new QWidget)
    , m_code(new TextField)
    , m_error(new Label(QString(), Label::Style::bodySmall, Label::Tone::error))
    , m_apply(new FilledButton)
    , m_busyMark(nullptr)
{
    setObjectName(QStringLiteral("subscription_invite_card"));
    const Spacing &s = Theme::current().spacing;
    auto *card = new Card;
    QVBoxLayout *body = card->body();
    body->setSpacing(s.sm);
    body->addWidget(m_heading);
    m_subtitle->setObjectName(QStringLiteral("redeem-referral-subtitle"));
    m_subtitle->setWordWrap(true);
    body->addWidget(m_subtitle);

    m_applied->setObjectName(QStringLiteral("redeem-referral-applied"));
    auto *appliedRow = new QHBoxLayout(m_applied);
    appliedRow->setContentsMargins(0, s.xs, 0, 0);
    appliedRow->setSpacing(s.sm);
    appliedRow->addWidget(new IconLabel(QStringLiteral("check"), 20, Inks::primary));
    m_appliedText->setWordWrap(true);
    appliedRow->addWidget(m_appliedText, 1);
    // Hidden explicitly, as a child would otherwise appear together with its parent; _apply()
    // shows it on success.
    m_applied->hide();
    body->addWidget(m_applied);

    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, s.xs, 0, 0);
    form->setSpacing(s.sm);
    m_code->setObjectName(QStringLiteral("redeem-referral-code"));
    // These hints only guide an input method; the filter connected below is what keeps other
    // characters out.
    m_code->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText |
                                Qt::ImhNoAutoUppercase);
    form->addWidget(m_code);
    m_error->setObjectName(QStringLiteral("redeem-referral-error"));
    m_error->setWordWrap(true);
    m_error->hide();
    form->addWidget(m_error);
    m_apply->setObjectName(QStringLiteral("redeem-referral-submit"));
    m_busyMark = new ButtonBusyMark(m_apply);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_apply);
    form->addLayout(row);
    body->addWidget(m_form);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    // Anything but the code's characters is dropped as it is typed or pasted.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString kept = ReferralCode::filter(text);
        if (kept == text)
            return;
        // Worked out before setText(), which moves the cursor to the end. A space typed after the
        // A of "ABC" gives "A BC" with the cursor at 2; one character is dropped, so it returns to
        // 1. The clamp below covers an edit that drops more characters than stand before the
        // cursor.
        const int cursor = m_code->cursorPosition() - int(text.size() - kept.size());
        m_code->setText(kept);
        m_code->setCursorPosition(std::max(0, cursor));
    });
    const auto apply = [this] {
        startDetached(_apply(), QStringLiteral("[subscription] invite code"));
    };
    connect(m_code, &QLineEdit::returnPressed, this, apply);
    connect(m_apply, &QAbstractButton::clicked, this, apply);
    retranslate();
}

// Codes are compared exactly, including case. An empty code, as left by a failure that is not an
// ApiException, falls through to the generic message.
QString InviteCodeCard::_errLabel(const QString &code, const AppLocalizations &texts)
{
    if (code == u"already_paid")
        return texts.referralRedeemTooLate();
    if (code == u"already_attributed")
        return texts.referralRedeemAlreadyHave();
    if (code == u"referral_not_found")
        return texts.referralRedeemUnknownCode();
    if (code == u"referral_invalid")
        return texts.referralRedeemSelfCode();
    if (code == u"referral_unavailable")
        return texts.referralRedeemUnavailable();
    return texts.referralRedeemErrorGeneric();
}

QCoro::Task<void> InviteCodeCard::_apply()
{
    QPointer<InviteCodeCard> self(this);
    // No length rule here: the control plane judges the code.
    const QString code = ReferralCode::normalized(m_code->text());
    // Return and a click can both arrive here, so a request under way or already applied stops a
    // second one. m_account is a QPointer and turns null if the provider is destroyed.
    if (code.isEmpty() || m_busy || m_isApplied || !m_account)
        co_return;
    // Read before setBusy(), because disabling the focused field or button makes it lose the
    // focus.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    AccountProvider &account = *m_account;
    setBusy(true);
    setRefusal(false);
    bool refused = false;
    QString refusal;
    try {
        QCoro::Task<void> request = account.redeemReferral(code);
        co_await std::move(request);
    } catch (const ApiException &error) {
        // The flag is kept apart from the code, so a failure that brings no code still counts as a
        // refusal.
        refused = true;
        refusal = error.message();
    } catch (...) {
        refused = true;
    }
    // The card may have been destroyed during the request; from here on its members are reached
    // only after this check.
    if (!self)
        co_return;
    // The field must be enabled again before setFocus() below, as a disabled widget can't take the
    // focus.
    self->setBusy(false);
    if (refused) {
        self->setRefusal(true, refusal);
        if (hadFocus)
            self->m_code->setFocus();
        co_return;
    }
    // Set before the owner's action, so the card already says the code is applied while that
    // action runs, and _apply() accepts no further code.
    self->m_isApplied = true;
    self->m_applied->show();
    self->m_form->hide();
    // The action is optional, and calling an empty std::function would throw.
    if (!self->m_appliedAction)
        co_return;
    QCoro::Task<void> reload = self->m_appliedAction();
    co_await std::move(reload);
}

void InviteCodeCard::setBusy(bool busy)
{
    m_busy = busy;
    m_code->setEnabled(!busy);
    m_apply->setEnabled(!busy);
    m_busyMark->setVisible(busy);
    retranslate();
}

void InviteCodeCard::setRefusal(bool refused, const QString &code)
{
    m_refused = refused;
    // The code is stored rather than its words, so retranslate() can word it in the language then
    // in use.
    m_refusal = code;
    retranslate();
}

void InviteCodeCard::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_heading->setTitle(texts->referralRedeemTitle());
    m_subtitle->setText(texts->referralRedeemSubtitle());
    m_appliedText->setText(texts->referralRedeemApplied());
    m_code->setPlaceholderText(texts->referralCodeLabel());
    m_code->setAccessibleName(texts->referralCodeLabel());
    // While busy the text gives way to the busy mark; the accessible name below still tells what
    // the button does.
    m_apply->setText(m_busy ? QString() : texts->referralRedeemApply());
    m_apply->setAccessibleName(texts->referralRedeemApply());
    // The width comes from the full text even when none is shown, so the button doesn't shrink
    // while busy: a text 70 pixels wide gives a minimum of 118.
    m_apply->setMinimumWidth(
        m_apply->fontMetrics().horizontalAdvance(texts->referralRedeemApply()) + 48);
    const QString error = m_refused ? _errLabel(m_refusal, *texts) : QString();
    m_error->setText(error);
    // One string drives the label's text, its visibility and the field's error state, so the three
    // can't disagree.
    m_error->setVisible(!error.isEmpty());
    m_code->setError(!error.isEmpty());
}

void InviteCodeCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
