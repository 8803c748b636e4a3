/*
 * Runs sign-in by mailed code as two pages of one stack: page 0 takes the address, page 1 the
 * code. The constructor builds the address page; the code page comes later through m_build, so
 * m_code stays null until then and code that touches that page checks it or builds it first.
 * requestCode sets m_codeSent on success, and refresh turns that flag and the account's busy state
 * and error into what is shown. submitCode sends the code with the address still held by page 0,
 * then closes the screen.
 */
#include "screens/signin/login_code_screen.h"
#include "screens/signin/fit_stack_to_current.h"

#include "account/account_provider.h"
#include "l10n/app_localizations.h"
#include "screens/signin/code_formatter.h"
#include "screens/signin/labeled_field.h"
#include "screens/signin/primary_button.h"
#include "screens/signin/sign_in_error_text.h"
#include "screens/signin/sign_in_limits.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/label.h"
#include "widgets/staged_build.h"
#include "widgets/text_button.h"
#include "widgets/text_field.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Spaces alone count as empty: "  " trims to "" and fails. The requests trim their texts in the
// same way, so a text that passes here is never sent blank.
std::optional<QString> requiredTrimmed(const QString &text)
{
    return text.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("required"))
                                    : std::nullopt;
}

// Starts hidden so that an empty line takes no room in the column; refresh shows it while the
// account holds an error.
Label *errorLine(const QString &objectName)
{
    auto *line = new Label(QString(), Label::Style::bodyMedium, Label::Tone::error);
    line->setObjectName(objectName);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->hide();
    return line;
}

Label *centredText(const QString &text)
{
    auto *label = new Label(text, Label::Style::bodyMedium, Label::Tone::muted);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}
} // namespace

// The address page must exist before retranslate and setFocusProxy, which use its widgets without
// a null check. The code page's pointers are still null at that point, and retranslateCodeStage
// and refresh stop early on that.
LoginCodeScreen::LoginCodeScreen(SignInContext context, QWidget *parent)
    : SignInPage(QString(), QStringLiteral("login-code-screen"), 480, parent)
    , m_context(std::move(context))
{
    m_stages = new QStackedWidget;
    m_stages->addWidget(buildEmailStage());
    fitStackToCurrent(m_stages);
    column()->addWidget(m_stages);
    column()->addStretch(1);
    connect(m_context.account, &AccountProvider::changed, this, &LoginCodeScreen::refresh);
    retranslate();
    setFocusProxy(m_email->input());
    m_build =
        new StagedBuild({[this] {
                            QWidget *stage = buildCodeStage();
                            // Takes no room while the address stage shows, as the stack's
                            // fit gives every page not shown.
                            stage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
                            // Added second, the page gets index 1, the one refresh selects once a
                            // code was sent. Its widgets are made with empty texts and missed
                            // every earlier pass, hence the two calls that follow.
                            m_stages->addWidget(stage);
                            retranslateCodeStage();
                            refresh();
                        }},
                        this);
}

// After this call m_code and the other widgets of the code page can be used, even when the answer
// to a request arrives before the staged build had its turn.
void LoginCodeScreen::ensureCodeStage()
{
    m_build->finish();
}

void LoginCodeScreen::retranslate()
{
    SignInPage::retranslate();
    const auto l10n = AppLocalizations::current();
    appBar()->setTitle(l10n->lcTitle());
    m_emailIntro->setText(l10n->lcIntroEmail());
    m_email->setLabel(l10n->lcEmail());
    // The message is a translated text with the number in it, so the limit is set again on each
    // pass.
    m_email->setLimit(SignInLimits::email, l10n->fieldTooLong(SignInLimits::email));
    m_send->setLabel(l10n->lcSendCode());
    retranslateCodeStage();
    refresh();
}

void LoginCodeScreen::retranslateCodeStage()
{
    if (!m_code)
        return;
    const auto l10n = AppLocalizations::current();
    m_sentNotice->setText(l10n->lcSentNotice());
    m_code->setLabel(l10n->lcCode());
    m_signIn->setLabel(l10n->lcSignIn());
    m_resend->setText(l10n->lcResend());
    m_changeEmail->setText(l10n->lcChangeEmail());
}

// Builds page 0 with empty texts, which retranslate fills in. The page has no parent here; the
// stack takes ownership when it is added.
QWidget *LoginCodeScreen::buildEmailStage()
{
    auto *stage = new QWidget;
    auto *col = new QVBoxLayout(stage);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Theme::current().spacing.lg);
    m_emailIntro = centredText(QString());
    col->addWidget(m_emailIntro);
    m_email = new LabeledField(QString(), QStringLiteral("login-code-email"));
    m_email->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    m_email->setValidator(&requiredTrimmed);
    col->addWidget(m_email);
    m_emailError = errorLine(QStringLiteral("login-code-email-error"));
    col->addWidget(m_emailError);
    m_send = new PrimaryButton(QStringLiteral("login-code-send"), QString(), 48);
    col->addWidget(m_send);
    col->addStretch(1);
    // Enter in the field and a click on the button share this path. The check keeps Enter from
    // starting a second request while one is running.
    const auto run = [this] {
        if (!m_context.account->loggingIn())
            startDetached(requestCode(), QStringLiteral("login code request"));
    };
    connect(m_email, &LabeledField::submitted, this, run);
    connect(m_send, &PrimaryButton::clicked, this, run);
    return stage;
}

QWidget *LoginCodeScreen::buildCodeStage()
{
    const Theme &theme = Theme::current();
    auto *stage = new QWidget;
    auto *col = new QVBoxLayout(stage);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(theme.spacing.lg);
    m_sentNotice = centredText(QString());
    m_sentNotice->setTone(Label::Tone::normal);
    col->addWidget(m_sentNotice);
    m_codeIntro = centredText(QString());
    m_codeIntro->setObjectName(QStringLiteral("login-code-intro"));
    col->addWidget(m_codeIntro);
    m_code = new LabeledField(QString(), QStringLiteral("login-code-code"));
    TextField *input = m_code->input();
    input->setPlaceholderText(QStringLiteral("000000"));
    input->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    input->setAlignment(Qt::AlignCenter);
    // The font is copied, changed and set back, so the family and weight of the kit's input stay
    // as they were.
    QFont big = input->font();
    big.setPixelSize(24);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    input->setFont(big);
    input->setMinimumHeight(56);
    // The rule rewrites each edit through CodeFormatter, so validate and submitCode see the text
    // it has already formatted.
    m_code->setInputRule(&CodeFormatter::format);
    m_code->setValidator(&requiredTrimmed);
    col->addWidget(m_code);
    m_codeError = errorLine(QStringLiteral("login-code-code-error"));
    col->addWidget(m_codeError);
    m_signIn = new PrimaryButton(QStringLiteral("login-code-submit"), QString(), 48);
    col->addWidget(m_signIn);
    m_resend = new TextButton;
    m_resend->setObjectName(QStringLiteral("login-code-resend"));
    col->addWidget(m_resend, 0, Qt::AlignHCenter);
    m_changeEmail = new TextButton;
    m_changeEmail->setObjectName(QStringLiteral("login-code-change-email"));
    m_changeEmail->setTone(KitButton::Tone::muted);
    col->addWidget(m_changeEmail, 0, Qt::AlignHCenter);
    col->addStretch(1);

    const auto run = [this] {
        if (!m_context.account->loggingIn())
            startDetached(submitCode(), QStringLiteral("login code"));
    };
    connect(m_code, &LabeledField::submitted, this, run);
    connect(m_signIn, &PrimaryButton::clicked, this, run);
    // No busy check is needed here: requestCode makes its own before it does anything else.
    connect(m_resend, &QPushButton::clicked, this,
            [this] { startDetached(requestCode(), QStringLiteral("login code request")); });
    connect(m_changeEmail, &QPushButton::clicked, this, &LoginCodeScreen::changeEmail);
    return stage;
}

// Brings both pages in line with the account and m_codeSent. It runs on each account change and
// after each step of this screen, so it must work at any moment, also before the code page exists.
void LoginCodeScreen::refresh()
{
    const AccountProvider &account = *m_context.account;
    const bool busy = account.loggingIn();
    const QString error =
        account.loginError()
            ? SignInErrorText::loginCodeScreen(*AppLocalizations::current(), *account.loginError())
            : QString();
    m_emailError->setText(error);
    m_emailError->setVisible(!error.isEmpty());
    m_send->setBusy(busy);
    // Without the code page the stack has only index 0, which is already current, so nothing is
    // left to do.
    if (!m_code)
        return;
    m_codeError->setText(error);
    m_codeError->setVisible(!error.isEmpty());
    m_signIn->setBusy(busy);
    m_resend->setEnabled(!busy);
    m_changeEmail->setEnabled(!busy);
    // Shows the address trimmed, just as it was sent.
    m_codeIntro->setText(AppLocalizations::current()->lcIntroCode(m_email->text().trimmed()));
    m_stages->setCurrentIndex(m_codeSent ? 1 : 0);
}

// Serves both the first send and the resend. A failed request leaves the stage as it is; its error
// appears through refresh when the account reports a change.
QCoro::Task<void> LoginCodeScreen::requestCode()
{
    if (m_context.account->loggingIn())
        co_return;
    // In the code stage the address was checked when it was first sent.
    if (!m_codeSent && !m_email->validate())
        co_return;
    // The page can be deleted while the request is under way. The guarded pointer turns null then,
    // and no member may be touched after the wait until it has been checked.
    QPointer<LoginCodeScreen> self(this);
    auto call = m_context.account->requestLoginCode(m_email->text().trimmed());
    const bool sent = co_await std::move(call);
    if (!self || !sent)
        co_return;
    // The order matters: the page is built before m_code is used, and refresh switches the stack
    // before the focus moves to the code input. Clearing the text drops a code typed before a
    // resend.
    self->ensureCodeStage();
    self->m_codeSent = true;
    self->m_code->setText(QString());
    self->refresh();
    self->m_code->input()->setFocus();
}

// Does nothing before the code page is built or while the code is blank. On failure the screen
// stays open with the typed code in place.
QCoro::Task<void> LoginCodeScreen::submitCode()
{
    if (!m_code || !m_code->validate())
        co_return;
    QPointer<LoginCodeScreen> self(this);
    auto call =
        m_context.account->loginWithCode(m_code->text().trimmed(), m_email->text().trimmed());
    const bool signedIn = co_await std::move(call);
    if (self && signedIn)
        self->close(true);
}

// Returns to page 0 and keeps the address for editing. With m_codeSent false again, the next
// requestCode validates the address, which a resend skips.
void LoginCodeScreen::changeEmail()
{
    m_codeSent = false;
    if (m_code) {
        m_code->setText(QString());
        m_code->clearError();
    }
    refresh();
    m_email->input()->setFocus();
}
