/*
 * Runs the sign-in by account number and passphrase. The constructor builds the form without
 * texts, and retranslate() fills them in, then calls refresh() to show the account's state. Enter
 * in the passphrase field and the button both lead to submit(), which validates, awaits the
 * account provider and closes the page on success. Failures come back through the provider's
 * changed signal, not through submit().
 */
#include "screens/signin/passphrase_login_screen.h"

#include "account/account_provider.h"
#include "l10n/app_localizations.h"
#include "screens/signin/account_number_formatter.h"
#include "screens/signin/labeled_field.h"
#include "screens/signin/primary_button.h"
#include "screens/signin/sign_in_error_text.h"
#include "screens/signin/sign_in_language.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/label.h"
#include "widgets/text_field.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
// Gives a problem code for text that is empty or only spaces, so "  " yields "required", and no
// value for anything else. Only a copy is trimmed; the field's text stays as typed.
std::optional<QString> requiredTrimmed(const QString &text)
{
    return text.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("required"))
                                    : std::nullopt;
}
} // namespace

PassphraseLoginScreen::PassphraseLoginScreen(SignInContext context, QWidget *parent)
    : SignInPage(QString(), QStringLiteral("passphrase-login-screen"), 480, parent)
    , m_context(std::move(context))
    , m_intro(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
{
    m_intro->setAlignment(Qt::AlignCenter);
    m_intro->setWordWrap(true);
    column()->addWidget(m_intro);

    m_number = new LabeledField(QString(), QStringLiteral("passphrase-login-number"));
    m_number->input()->setPlaceholderText(QStringLiteral("K7M3-X9YA"));
    m_number->input()->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    m_number->setInputRule(&AccountNumberFormatter::format);
    m_number->setValidator(&requiredTrimmed);
    column()->addWidget(m_number);

    m_passphrase = new LabeledField(QString(), QStringLiteral("passphrase-login-passphrase"));
    m_passphrase->input()->setPlaceholderText(QStringLiteral("word-word-word-word-word"));
    m_passphrase->input()->setInputMethodHints(Qt::ImhNoPredictiveText);
    // The two captions are empty for now; retranslate() calls this again with the translated ones.
    m_passphrase->makeSecret(QString(), QString());
    m_passphrase->setValidator(&requiredTrimmed);
    column()->addWidget(m_passphrase);

    m_error = new Label(QString(), Label::Style::bodyMedium, Label::Tone::error);
    m_error->setObjectName(QStringLiteral("passphrase-login-error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->hide();
    column()->addWidget(m_error);

    m_signIn = new PrimaryButton(QStringLiteral("passphrase-login-submit"), QString(), 48);
    column()->addWidget(m_signIn);
    column()->addStretch(1);

    connect(m_number, &LabeledField::submitted, this,
            [this] { m_passphrase->input()->setFocus(); });
    // Enter and the button share this check, since submit() has none of its own: a second press
    // during a running sign-in does nothing.
    const auto run = [this] {
        if (!m_context.account->loggingIn())
            startDetached(submit(), QStringLiteral("passphrase sign-in"));
    };
    connect(m_passphrase, &LabeledField::submitted, this, run);
    connect(m_signIn, &PrimaryButton::clicked, this, run);
    connect(m_context.account, &AccountProvider::changed, this, &PassphraseLoginScreen::refresh);
    // Comes after every widget is made, as it writes to all of them and ends in refresh().
    retranslate();
    setFocusProxy(m_number->input());
}

void PassphraseLoginScreen::retranslate()
{
    SignInPage::retranslate();
    const auto l10n = AppLocalizations::current();
    appBar()->setTitle(l10n->pliTitle());
    m_intro->setText(l10n->pliIntro());
    m_number->setLabel(l10n->pliAccountNumber());
    m_passphrase->setLabel(l10n->pliPassphrase());
    m_passphrase->makeSecret(l10n->showPassword(), l10n->hidePassword());
    m_signIn->setLabel(l10n->pliSignIn());
    refresh();
}

void PassphraseLoginScreen::refresh()
{
    const AccountProvider &account = *m_context.account;
    // No stored error gives an empty text, which hides the label, so an old message goes away once
    // the provider clears its error.
    const QString error = account.loginError()
                              ? SignInErrorText::passphraseLoginScreen(*AppLocalizations::current(),
                                                                       *account.loginError())
                              : QString();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_signIn->setBusy(account.loggingIn());
}

QCoro::Task<void> PassphraseLoginScreen::submit()
{
    // Both results are taken before the test, so that a bad number does not keep the passphrase
    // field from being validated too.
    const bool numberOk = m_number->validate();
    const bool passphraseOk = m_passphrase->validate();
    if (!numberOk || !passphraseOk)
        co_return;
    // The page can be destroyed while the call is awaited; the guarded pointer is then null and
    // the page is left alone.
    QPointer<PassphraseLoginScreen> self(this);
    // Both exactly as shown and typed: the number with its dash, the passphrase untrimmed.
    auto call = m_context.account->passphraseLogin(m_number->text(), currentSignInLanguage(this),
                                                   m_passphrase->text());
    const bool signedIn = co_await std::move(call);
    if (self && signedIn)
        self->close(true);
}
