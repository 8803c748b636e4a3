/*
 * Shows the sign-in and sign-up forms as two tabs over one stack and opens the other ways to sign
 * in as pages of the navigator. The sign-in form is built at once; the sign-up form is built after
 * the card's first paint, or earlier when a tab change or submitSignup needs it. Until then
 * m_signupEmail is null, which the shared passes use as the mark that the form is missing. Submits
 * go to the account, whose changed signal brings its busy state and error back through refresh.
 */
#include "screens/signin/login_screen.h"
#include "screens/signin/fit_stack_to_current.h"

#include "account/account_provider.h"
#include "l10n/app_localizations.h"
#include "screens/signin/error_banner.h"
#include "screens/signin/labeled_field.h"
#include "screens/signin/login_code_screen.h"
#include "screens/signin/login_hero.h"
#include "screens/signin/method_cell.h"
#include "screens/signin/method_row.h"
#include "screens/signin/or_divider.h"
#include "screens/signin/passphrase_login_screen.h"
#include "screens/signin/passphrase_signup_screen.h"
#include "screens/signin/primary_button.h"
#include "screens/signin/referral_code_field.h"
#include "screens/signin/scroll_column.h"
#include "screens/signin/sign_in_error_text.h"
#include "screens/signin/sign_in_language.h"
#include "screens/signin/sign_in_limits.h"
#include "theme/theme.h"
#include "tunnel/server_fronts.h"
#include "util/async.h"
#include "widgets/card.h"
#include "widgets/navigator.h"
#include "widgets/segmented_button.h"
#include "widgets/staged_build.h"
#include "widgets/text_field.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Prefix that a scanned code may carry; signInByScanningQr cuts it off and sends the rest as the
// token.
const QString kHandoffScheme = QStringLiteral("tavrin-handoff://");

// Spaces are not trimmed here, because a password is sent exactly as typed and they may be part of
// it.
std::optional<QString> required(const QString &text)
{
    return text.isEmpty() ? std::optional<QString>(QStringLiteral("required")) : std::nullopt;
}
} // namespace

// The sign-in form has to be built before retranslate and setFocusProxy, which use its widgets
// unchecked. The tabs start with two empty labels that retranslate fills in.
LoginScreen::LoginScreen(SignInContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(QStringLiteral("login-screen"));
    const Theme &theme = Theme::current();
    AccountProvider &account = *m_context.account;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ScrollColumn(400);
    outer->addWidget(scroll);
    QVBoxLayout *column = scroll->column();
    column->setSpacing(theme.spacing.xl);
    column->addStretch(1);
    m_hero = new LoginHero(account, m_context.brandName, m_context.logoUrl);
    column->addWidget(m_hero);

    auto *card = m_card = new Card;
    card->setObjectName(QStringLiteral("login-card"));
    card->body()->setSpacing(theme.spacing.lg);
    // Lets eventFilter see the card's first paint, the cue to queue the sign-up form.
    card->installEventFilter(this);
    m_tabs = new SegmentedButton({QString(), QString()});
    m_tabs->setObjectName(QStringLiteral("login-tabs"));
    card->body()->addWidget(m_tabs);
    m_forms = new QStackedWidget;
    m_forms->addWidget(buildSignInForm());
    fitStackToCurrent(m_forms);
    card->body()->addWidget(m_forms);
    column->addWidget(card);
    column->addStretch(1);

    // The form is built before the index is set, since a stack ignores an index it has no page
    // for. The error is cleared first because both forms show the same account error, and one from
    // signing in would otherwise appear under sign-up.
    connect(m_tabs, &SegmentedButton::selectionChanged, this, [this](int index) {
        m_context.account->clearLoginError();
        ensureSignUpForm();
        m_forms->setCurrentIndex(index);
    });
    connect(&account, &AccountProvider::changed, this, &LoginScreen::refresh);
    retranslate();
    setFocusProxy(m_loginEmail->input());

    // After the first frame: a holder without any address gets the built-in one.
    QTimer::singleShot(0, this, [this] {
        // The timer is tied to this screen, so the call does not run if the screen is destroyed
        // first.
        AccountProvider &a = *m_context.account;
        if (!a.hasServerUrl())
            startDetached(a.setServerUrl(a.defaultServerUrl()), QStringLiteral("server address"));
    });
}

QStringList LoginScreen::serverFrontsList()
{
    return ServerFronts::list();
}

// A loose check that looks only for an @: "ab" is refused, "a@b" passes. Both forms use it.
std::optional<QString> LoginScreen::emailProblem(const QString &text) const
{
    if (text.isEmpty() || !text.contains(u'@'))
        return QStringLiteral("invalid");
    return std::nullopt;
}

// Runs once from the constructor and again on each language change. The cells are reached by
// position, so the order set in buildSignInForm must match the indices used here.
void LoginScreen::retranslate()
{
    const auto l10n = AppLocalizations::current();
    m_tabs->setLabels({l10n->tabSignIn(), l10n->tabSignUp()});
    // On a field that is already secret this only changes the button's labels, so a password being
    // shown stays shown.
    m_loginPassword->makeSecret(l10n->showPassword(), l10n->hidePassword());
    m_loginSubmit->setLabel(l10n->lgSignIn());
    m_loginDivider->setCaption(l10n->lgOtherWays());
    const QList<MethodCell *> &first = m_signInRows[0]->cells();
    first[0]->setLabel(l10n->lcEntry());
    first[1]->setLabel(l10n->lgPassphrase());
    m_signInRows[1]->cells()[1]->setLabel(l10n->lgScanQr());
    // The limits' messages are texts of the language too.
    m_loginEmail->setLimit(SignInLimits::email, l10n->fieldTooLong(SignInLimits::email));
    m_loginPassword->setLimit(SignInLimits::password, l10n->fieldTooLong(SignInLimits::password));
    retranslateSignUp();
    // The error banner's text is translated too, and refresh makes it anew from the account's
    // error.
    refresh();
}

// Does nothing until the sign-up form exists; ensureSignUpForm calls it once the form is in place,
// so no translation is missed.
void LoginScreen::retranslateSignUp()
{
    if (!m_signupEmail)
        return;
    const auto l10n = AppLocalizations::current();
    m_signupPassword->makeSecret(l10n->showPassword(), l10n->hidePassword());
    m_signupEmail->setLimit(SignInLimits::email, l10n->fieldTooLong(SignInLimits::email));
    m_signupPassword->setLimit(SignInLimits::password, l10n->fieldTooLong(SignInLimits::password));
    m_signupSubmit->setLabel(l10n->signUpEmailButton());
    m_signupDivider->setCaption(l10n->signUpDividerOr());
    m_signUpRow->cells()[0]->setLabel(l10n->lgPassphrase());
}

bool LoginScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The sign-up form is not shown in the first frame: it is built on a turn after the card is
    // first drawn, so it adds to neither that frame nor the styling that follows it.
    if (watched == m_card && event->type() == QEvent::Paint) {
        // One paint is enough. With the filter gone, later repaints of the card no longer pass
        // through here.
        m_card->removeEventFilter(this);
        // The flag is already set when a tab change built the form before the first paint, and
        // then nothing needs queueing.
        if (!m_signUpQueued) {
            m_signUpQueued = true;
            new StagedBuild({[this] {
                                ensureSignUpForm();
                            }},
                            this);
        }
    }
    // The paint event is passed on, so the card is still drawn as usual.
    return QWidget::eventFilter(watched, event);
}

// May be called any number of times; only the first call builds. Callers use it before they show
// the second page or read its fields.
void LoginScreen::ensureSignUpForm()
{
    if (m_signupEmail)
        return;
    // Keeps a first paint that comes later from queueing a build that is no longer needed.
    m_signUpQueued = true;
    QWidget *form = buildSignUpForm();
    // Takes no room while the sign-in form shows, as the stack's fit gives every page not shown.
    form->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // Index 1 matches the sign-up tab, so a tab's index can be used directly as the page's index.
    m_forms->insertWidget(1, form);
    // The new form has missed the passes made so far. These two calls give it its texts and the
    // current busy state and error.
    retranslateSignUp();
    refresh();
}

void LoginScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// A context menu asked for from the keyboard opens the server dialog, a way to it without a long
// press on the mark. Mouse requests keep the default handling.
void LoginScreen::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Keyboard) {
        QWidget::contextMenuEvent(event);
        return;
    }
    event->accept();
    startDetached(m_hero->showServerDialog(), QStringLiteral("server dialog"));
}

// Builds page 0. Most button and cell texts are left empty for retranslate, which the constructor
// calls once the form is in the stack.
QWidget *LoginScreen::buildSignInForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::current().spacing.md);

    m_loginEmail = new LabeledField(QStringLiteral("Email"), QStringLiteral("login-email"));
    m_loginEmail->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly |
                                               Qt::ImhNoPredictiveText);
    m_loginEmail->setValidator([this](const QString &t) { return emailProblem(t); });
    column->addWidget(m_loginEmail);
    m_loginPassword =
        new LabeledField(QStringLiteral("Password"), QStringLiteral("login-password"));
    // The first call adds the eye button, here with empty labels; retranslate gives it the real
    // ones.
    m_loginPassword->makeSecret(QString(), QString());
    m_loginPassword->setValidator(&required);
    column->addWidget(m_loginPassword);
    m_loginError = new ErrorBanner(QStringLiteral("login-error"));
    column->addWidget(m_loginError);
    m_loginSubmit = new PrimaryButton(QStringLiteral("login-submit"), QString());
    column->addWidget(m_loginSubmit);
    column->addSpacing(Theme::current().spacing.xs);
    m_loginDivider = new OrDivider(QString());
    column->addWidget(m_loginDivider);

    auto *codeCell =
        new MethodCell(QStringLiteral("mail"), QString(), QStringLiteral("login-with-code"));
    auto *passphraseCell =
        new MethodCell(QStringLiteral("key"), QString(), QStringLiteral("login-with-passphrase"));
    // "QR" reads the same in every language.
    auto *qrCell =
        new MethodCell(QStringLiteral("qr_code"), QStringLiteral("QR"), QStringLiteral("login-qr"));
    auto *scanCell =
        new MethodCell(QStringLiteral("qr_scanner"), QString(), QStringLiteral("login-scan-qr"));
    // The positions are relied on elsewhere: row 0 holds code and passphrase, row 1 holds QR and
    // scan. retranslate and refresh index into these rows, so a moved cell needs changes there
    // too.
    m_signInRows = {new MethodRow({codeCell, passphraseCell}), new MethodRow({qrCell, scanCell})};
    for (MethodRow *row : m_signInRows)
        column->addWidget(row);
    column->addStretch(1);

    // Enter in the address only moves on to the password; Enter in the password submits.
    connect(m_loginEmail, &LabeledField::submitted, this,
            [this] { m_loginPassword->input()->setFocus(); });
    // Enter and the button share this path, and the check stops a second sign-in from starting
    // while one is running.
    const auto runSubmit = [this] {
        if (!m_context.account->loggingIn())
            startDetached(submit(), QStringLiteral("sign in"));
    };
    connect(m_loginPassword, &LabeledField::submitted, this, runSubmit);
    connect(m_loginSubmit, &PrimaryButton::clicked, this, runSubmit);
    // Passes a maker instead of a finished page, so openPage can build the page with the navigator
    // as its parent.
    connect(codeCell, &MethodCell::clicked, this, [this] {
        openPage([this](QWidget *stack) { return new LoginCodeScreen(m_context, stack); });
    });
    connect(passphraseCell, &MethodCell::clicked, this, [this] {
        openPage([this](QWidget *stack) { return new PassphraseLoginScreen(m_context, stack); });
    });
    connect(qrCell, &MethodCell::clicked, this, [this] {
        // The shell may leave this callable empty. refresh disables the cell in that case, and
        // this check keeps an empty one from being called.
        if (m_context.qrLoginDisplay)
            openPage([this](QWidget *) { return m_context.qrLoginDisplay(); });
    });
    connect(scanCell, &MethodCell::clicked, this,
            [this] { startDetached(signInByScanningQr(), QStringLiteral("hand-off scan")); });
    return form;
}

// Builds page 1, called from ensureSignUpForm alone. As in the sign-in form, the texts come from
// the translation pass that follows.
QWidget *LoginScreen::buildSignUpForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::current().spacing.md);

    m_signupEmail = new LabeledField(QStringLiteral("Email"), QStringLiteral("signup-email"));
    m_signupEmail->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly |
                                                Qt::ImhNoPredictiveText);
    m_signupEmail->setValidator([this](const QString &t) { return emailProblem(t); });
    column->addWidget(m_signupEmail);
    m_signupPassword =
        new LabeledField(QStringLiteral("Password"), QStringLiteral("signup-password"));
    m_signupPassword->makeSecret(QString(), QString());
    // Empty and too short get different messages. The length is counted in UTF-16 units without
    // trimming: "1234567" has 7 and is refused, "12345678" has 8 and passes. The upper limit is
    // set in retranslateSignUp.
    m_signupPassword->setValidator([](const QString &t) -> std::optional<QString> {
        if (t.isEmpty())
            return QStringLiteral("required");
        if (t.size() < 8)
            return AppLocalizations::current()->passwordTooWeak();
        return std::nullopt;
    });
    column->addWidget(m_signupPassword);
    m_referral = new ReferralCodeField(m_context.previewReferral, m_context.referralTimings);
    column->addWidget(m_referral);
    m_signupError = new ErrorBanner(QStringLiteral("signup-error"));
    column->addWidget(m_signupError);
    m_signupSubmit = new PrimaryButton(QStringLiteral("signup-submit"), QString());
    column->addWidget(m_signupSubmit);
    column->addSpacing(Theme::current().spacing.xs);
    m_signupDivider = new OrDivider(QString());
    column->addWidget(m_signupDivider);
    auto *passphraseCell =
        new MethodCell(QStringLiteral("key"), QString(), QStringLiteral("signup-with-passphrase"));
    m_signUpRow = new MethodRow({passphraseCell});
    column->addWidget(m_signUpRow);
    column->addStretch(1);

    connect(m_signupEmail, &LabeledField::submitted, this,
            [this] { m_signupPassword->input()->setFocus(); });
    // The same guard as in the sign-in form: Enter and the button cannot start a registration
    // while the account is busy.
    const auto runSubmit = [this] {
        if (!m_context.account->loggingIn())
            startDetached(submitSignup(), QStringLiteral("sign up"));
    };
    connect(m_signupPassword, &LabeledField::submitted, this, runSubmit);
    connect(m_signupSubmit, &PrimaryButton::clicked, this, runSubmit);
    connect(passphraseCell, &MethodCell::clicked, this, [this] {
        openPage([this](QWidget *stack) { return new PassphraseSignupScreen(m_context, stack); });
    });
    return form;
}

int LoginScreen::currentTab() const
{
    return m_tabs->selectedIndex();
}

// Choosing the tab already shown returns at once and so keeps its error. Otherwise this takes the
// same steps as the selectionChanged handler and sets the page itself, so tab and page agree
// whether or not the tabs report the change.
void LoginScreen::setCurrentTab(int index)
{
    if (index == m_tabs->selectedIndex())
        return;
    m_context.account->clearLoginError();
    ensureSignUpForm();
    m_tabs->setSelectedIndex(index);
    m_forms->setCurrentIndex(index);
}

// Copies the account's busy state and error into both forms. It runs on each account change, after
// translation and after the sign-up form is built, so it must cope with that form being absent.
void LoginScreen::refresh()
{
    const AccountProvider &account = *m_context.account;
    const bool busy = account.loggingIn();
    const auto l10n = AppLocalizations::current();
    const QString error = account.loginError()
                              ? SignInErrorText::loginScreen(*l10n, *account.loginError())
                              : QString();
    m_loginError->setMessage(error);
    m_loginSubmit->setBusy(busy);
    // This sets whole rows, so it has to come before the two lines that narrow the QR and scan
    // cells; the other way round it would enable a cell that has nothing behind it.
    for (MethodRow *row : m_signInRows)
        row->setCellsEnabled(!busy);
    // The neighbours the shell did not supply are not offered.
    m_signInRows[1]->cells()[0]->setEnabled(!busy && bool(m_context.qrLoginDisplay));
    m_signInRows[1]->cells()[1]->setEnabled(!busy && bool(m_context.scanHandoff));
    if (!m_signupEmail)
        return;
    m_signupError->setMessage(error);
    m_signupSubmit->setBusy(busy);
    m_signUpRow->setCellsEnabled(!busy);
    m_referral->setInputEnabled(!busy);
}

// The maker runs only when a navigator is found above this screen; otherwise no page is created
// and the click has no effect.
void LoginScreen::openPage(const std::function<QWidget *(QWidget *stack)> &page)
{
    // Built inside the stack, the page is styled once instead of again when it is pushed.
    if (Navigator *navigator = Navigator::of(this))
        startDetached(navigator->push(page(navigator)), QStringLiteral("sign-in page"));
}

// Both validators run before the results are combined, so both fields can show their messages at
// once. Joining the calls with && would skip the password whenever the address fails.
QCoro::Task<void> LoginScreen::submit()
{
    const bool emailOk = m_loginEmail->validate();
    const bool passwordOk = m_loginPassword->validate();
    if (!emailOk || !passwordOk)
        co_return;
    auto call = m_context.account->login(m_loginEmail->text().trimmed(),
                                         currentSignInLanguage(this), m_loginPassword->text());
    // The result is not read here: a failure reaches the banner through the account's changed
    // signal and refresh. No member is used after the wait, so no guarded pointer is needed.
    co_await std::move(call);
}

// Builds the form if needed, so the fields below are never null. All three checks run before the
// decision, as in submit, and the address alone is trimmed; the password goes out as typed.
QCoro::Task<void> LoginScreen::submitSignup()
{
    ensureSignUpForm();
    const bool emailOk = m_signupEmail->validate();
    const bool passwordOk = m_signupPassword->validate();
    const bool referralOk = m_referral->validate();
    if (!emailOk || !passwordOk || !referralOk)
        co_return;
    auto call = m_context.account->registerAccount(m_signupEmail->text().trimmed(),
                                                   currentSignInLanguage(this),
                                                   m_signupPassword->text(), m_referral->code());
    co_await std::move(call);
}

// Waits for the shell's scanner, then signs in with the token it read. A scan that gives nothing,
// or a screen deleted meanwhile, ends it without a call to the account.
QCoro::Task<void> LoginScreen::signInByScanningQr()
{
    if (!m_context.scanHandoff)
        co_return;
    QPointer<LoginScreen> self(this);
    auto scan = m_context.scanHandoff(this);
    const std::optional<QString> scanned = co_await std::move(scan);
    if (!self || !scanned)
        co_return;
    QString token = *scanned;
    const qsizetype at = token.indexOf(kHandoffScheme);
    if (at >= 0)
        token.remove(at, kHandoffScheme.size());
    token = token.trimmed();
    // A code made of the prefix alone leaves nothing to send.
    if (token.isEmpty())
        co_return;
    auto call = self->m_context.account->loginWithHandoff(token);
    co_await std::move(call);
}
