/*
 * Creates an anonymous account in two steps held in one stack: an introduction with an optional
 * referral code, then the issued credentials. generate() drives the change: it validates the code,
 * pins the page, awaits the account provider, stores the result and only then builds the second
 * view. Widgets are made without texts, which retranslate() and retranslateCredentials() supply,
 * so a language change runs the same code as the first showing. The stored result also feeds the
 * copy and save actions, which do nothing before it exists.
 */
#include "screens/signin/passphrase_signup_screen.h"
#include "screens/signin/fit_stack_to_current.h"

#include "account/account_provider.h"
#include "account/credentials_file.h"
#include "l10n/app_localizations.h"
#include "platform/user_folders.h"
#include "screens/signin/confirm_check_box.h"
#include "screens/signin/primary_button.h"
#include "screens/signin/reading_alignment.h"
#include "screens/signin/referral_code_field.h"
#include "screens/signin/sign_in_error_text.h"
#include "screens/signin/sign_in_language.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/card.h"
#include "widgets/filled_button.h"
#include "widgets/icon_button.h"
#include "widgets/icon_label.h"
#include "widgets/icons.h"
#include "widgets/label.h"
#include "widgets/navigator.h"
#include "widgets/outlined_button.h"
#include "widgets/snack_bar_host.h"
#include "widgets/text_button.h"

#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// A card-like box on a tint of a theme colour, for warnings.
class TintBox final : public QWidget
{
public:
    using Tint = QColor (*)(const Theme &theme);

    // Keeps a function instead of a colour, so that each paint works the tint out from the theme
    // current at that moment.
    explicit TintBox(Tint tint)
        : m_tint(tint)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = theme.radii.card;
        p.setPen(Qt::NoPen);
        p.setBrush(m_tint(theme));
        p.drawRoundedRect(QRectF(rect()), r, r);
    }

private:
    Tint m_tint;
};

// The error colour is used at 0.16 on a dark theme and at half that, 0.08, on a light one.
QColor warningTint(const Theme &theme)
{
    return withOpacity(theme.colors.error, theme.isDark() ? 0.16 : 0.08);
}

QColor trialTint(const Theme &theme)
{
    return withOpacity(Theme::warning(), theme.isDark() ? 0.14 : 0.16);
}

// Installs the layout on the given box, which must not have one yet, and returns that same box so
// that the call can wrap a new widget. The icon keeps to the top while the content, which takes
// the spare width, wraps over several lines.
QWidget *iconRow(const QString &icon, Ink ink, QWidget *content, QWidget *box)
{
    const Theme &theme = Theme::current();
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(theme.spacing.lg, theme.spacing.md + 2, theme.spacing.lg,
                            theme.spacing.md + 2);
    row->setSpacing(theme.spacing.md);
    row->addWidget(new IconLabel(icon, 22, ink), 0, Qt::AlignTop);
    row->addWidget(content, 1);
    return box;
}

// Returns the label it was given, so that it can wrap a `new` expression.
Label *centred(Label *label)
{
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}
} // namespace

PassphraseSignupScreen::PassphraseSignupScreen(SignInContext context, QWidget *parent)
    : SignInPage(QString(), QStringLiteral("passphrase-signup-screen"), 480, parent)
    , m_context(std::move(context))
{
    m_views = new QStackedWidget;
    // buildIntro() must run first: it sets m_referral, m_error and m_generate, which have no
    // initial value and are used by the calls below.
    m_views->addWidget(buildIntro());
    fitStackToCurrent(m_views);
    column()->addWidget(m_views);
    column()->addStretch(1);
    connect(m_context.account, &AccountProvider::changed, this, &PassphraseSignupScreen::refresh);
    retranslate();
    setFocusProxy(m_referral->link());
}

void PassphraseSignupScreen::retranslate()
{
    SignInPage::retranslate();
    const auto l10n = AppLocalizations::current();
    appBar()->setTitle(l10n->psuAppBarTitle());
    m_introTitle->setText(l10n->psuIntroTitle());
    m_introBody->setText(l10n->psuIntroBody());
    m_introWarning->setText(l10n->psuIntroWarning());
    m_generate->setLabel(l10n->psuGenerate());
    retranslateCredentials();
    refresh();
}

void PassphraseSignupScreen::retranslateCredentials()
{
    // m_continue is the last widget buildCredentials() makes, so once it and the result are set,
    // the other credential widgets exist too. Before that, a language change has nothing to do
    // here.
    if (!m_result || !m_continue)
        return;
    const auto l10n = AppLocalizations::current();
    m_saveHeadline->setText(l10n->psuSaveHeadline());
    m_saveSubtitle->setText(l10n->psuSaveSubtitle());
    // Set only when the trial was withheld. The reason "device_reused" has a text of its own; any
    // other reason gets the generic one.
    if (m_trialTitle) {
        m_trialTitle->setText(l10n->trialWithheldTitle());
        const bool reused = m_result->trial && m_result->trial->reason == u"device_reused";
        m_trialBody->setText(reused ? l10n->trialWithheldDeviceReused()
                                    : l10n->trialWithheldGeneric());
    }
    // Each copy button names what it copies.
    const auto name = [&l10n](Credential &parts, const QString &label) {
        parts.label->setText(label);
        parts.copy->setLabel(l10n->copy() + QStringLiteral(": ") + label);
    };
    name(m_number, l10n->psuAccountNumber());
    name(m_passphrase, l10n->psuPassphrase());
    m_copyBoth->setText(l10n->passphraseCopyBoth());
    m_saveFile->setText(l10n->passphraseDownload());
    m_saved->setText(l10n->psuSavedCheckbox());
    m_saved->updateGeometry();
    m_continue->setText(l10n->psuContinue());
}

void PassphraseSignupScreen::changeEvent(QEvent *event)
{
    SignInPage::changeEvent(event);
    // The values' alignment is set explicitly when their cards are built, so it has to be worked
    // out again when the direction flips. The pointers are null until there are credentials.
    if (event->type() == QEvent::LayoutDirectionChange) {
        for (const Credential *parts : {&m_number, &m_passphrase}) {
            if (parts->value)
                parts->value->setAlignment(readingAlignment());
        }
    }
}

QWidget *PassphraseSignupScreen::buildIntro()
{
    const Theme &theme = Theme::current();
    auto *intro = new QWidget;
    auto *col = new QVBoxLayout(intro);
    col->setContentsMargins(0, theme.spacing.sm, 0, 0);
    col->setSpacing(theme.spacing.lg);
    col->addWidget(new IconLabel(QStringLiteral("shield"), 64, Inks::primary), 0, Qt::AlignHCenter);
    m_introTitle = centred(new Label(QString(), Label::Style::titleLarge));
    col->addWidget(m_introTitle);
    m_introBody = centred(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted));
    col->addWidget(m_introBody);

    m_introWarning = new Label(QString(), Label::Style::bodyMedium, Label::Tone::normal);
    m_introWarning->setWordWrap(true);
    auto *warning =
        iconRow(QStringLiteral("warning"), Inks::error, m_introWarning, new TintBox(&warningTint));
    warning->setObjectName(QStringLiteral("signup-warning"));
    col->addWidget(warning);

    m_referral = new ReferralCodeField(m_context.previewReferral, m_context.referralTimings);
    col->addWidget(m_referral);
    m_error = new Label(QString(), Label::Style::bodyMedium, Label::Tone::error);
    m_error->setObjectName(QStringLiteral("signup-passphrase-error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->hide();
    col->addWidget(m_error);
    m_generate = new PrimaryButton(QStringLiteral("signup-generate"), QString(), 48);
    col->addWidget(m_generate);
    col->addStretch(1);
    // Needs no busy check here, because generate() makes it itself.
    connect(m_generate, &PrimaryButton::clicked, this,
            [this] { startDetached(generate(), QStringLiteral("anonymous sign-up")); });
    return intro;
}

// Builds one card and fills `parts` with its label, value and copy button, through which later
// code sets the texts, alignment and focus. The caption and the button's label stay empty until
// retranslateCredentials() runs.
QWidget *PassphraseSignupScreen::credentialCard(const QString &value, const QString &objectName,
                                                Credential &parts)
{
    auto *card = new Card;
    card->setObjectName(objectName);
    auto *row = new QHBoxLayout;
    row->setSpacing(Theme::current().spacing.sm);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::current().spacing.xs);
    parts.label = new Label(QString(), Label::Style::labelMedium, Label::Tone::muted);
    texts->addWidget(parts.label);
    auto *shown = new Label(value, Label::Style::bodyLarge);
    shown->setObjectName(objectName + QStringLiteral("-value"));
    QFont mono = TypeScale::make(16, QFont::Medium);
    // Fixed-width families are tried first; the interface families follow as a fallback for glyphs
    // those lack.
    mono.setFamilies(QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")} +
                     TypeScale::uiFamilies());
    mono.setStyleHint(QFont::Monospace);
    shown->setFont(mono);
    shown->setWordWrap(true);
    shown->setAlignment(readingAlignment());
    // Lets the value be selected and copied by hand as well as with the button.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texts->addWidget(shown);
    parts.value = shown;
    row->addLayout(texts, 1);
    parts.copy = new IconButton(QStringLiteral("copy"), QString());
    parts.copy->setObjectName(objectName + QStringLiteral("-copy"));
    row->addWidget(parts.copy, 0, Qt::AlignVCenter);
    card->body()->addLayout(row);
    // The lambda holds its own copy of the value, so the clipboard gets exactly what was issued,
    // however the label wraps it.
    connect(parts.copy, &QToolButton::clicked, this, [this, value] {
        QGuiApplication::clipboard()->setText(value);
        showSnack(AppLocalizations::current()->copied());
    });
    return card;
}

// Sets m_trialTitle and m_trialBody; a non-null m_trialTitle later tells retranslateCredentials()
// that this card exists.
QWidget *PassphraseSignupScreen::trialWithheldCard()
{
    const Theme &theme = Theme::current();
    auto *texts = new QWidget;
    auto *col = new QVBoxLayout(texts);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(theme.spacing.xs);
    m_trialTitle = new Label(QString(), Label::Style::titleSmall);
    col->addWidget(m_trialTitle);
    m_trialBody = new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted);
    m_trialBody->setObjectName(QStringLiteral("signup-trial-withheld-body"));
    m_trialBody->setWordWrap(true);
    col->addWidget(m_trialBody);
    auto *card =
        iconRow(QStringLiteral("hourglass"), Inks::warningStrong, texts, new TintBox(&trialTint));
    card->setObjectName(QStringLiteral("signup-trial-withheld"));
    return card;
}

// Expects to run once, after the result is stored. It leaves captions empty, so
// retranslateCredentials() has to follow before the view is shown.
QWidget *PassphraseSignupScreen::buildCredentials(const PassphraseSignupResult &result)
{
    const Theme &theme = Theme::current();
    auto *view = new QWidget;
    auto *col = new QVBoxLayout(view);
    col->setContentsMargins(0, theme.spacing.sm, 0, 0);
    col->setSpacing(theme.spacing.lg);
    m_saveHeadline = centred(new Label(QString(), Label::Style::titleLarge, Label::Tone::error));
    col->addWidget(m_saveHeadline);
    m_saveSubtitle = centred(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted));
    col->addWidget(m_saveSubtitle);
    // The card needs a trial record that says it was not granted; with no record at all, nothing
    // is shown.
    if (result.trial && !result.trial->granted)
        col->addWidget(trialWithheldCard());
    col->addWidget(
        credentialCard(result.accountNumber, QStringLiteral("signup-account-number"), m_number));
    col->addWidget(
        credentialCard(result.passphrase, QStringLiteral("signup-passphrase"), m_passphrase));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(theme.spacing.md);
    m_copyBoth = new OutlinedButton;
    m_copyBoth->setObjectName(QStringLiteral("signup-copy-both"));
    m_copyBoth->setIconName(QStringLiteral("copy"));
    m_saveFile = new OutlinedButton;
    m_saveFile->setObjectName(QStringLiteral("signup-save-file"));
    m_saveFile->setIconName(QStringLiteral("download"));
    buttons->addWidget(m_copyBoth, 1);
    buttons->addWidget(m_saveFile, 1);
    col->addLayout(buttons);

    m_saved = new ConfirmCheckBox(QString());
    m_saved->setObjectName(QStringLiteral("signup-saved"));
    col->addWidget(m_saved);
    m_continue = new FilledButton;
    m_continue->setObjectName(QStringLiteral("signup-continue"));
    m_continue->setMinimumHeight(48);
    m_continue->setEnabled(false);
    col->addWidget(m_continue);
    col->addStretch(1);

    connect(m_copyBoth, &QPushButton::clicked, this, &PassphraseSignupScreen::copyBoth);
    connect(m_saveFile, &QPushButton::clicked, this, &PassphraseSignupScreen::downloadFile);
    // The button follows the box both ways: clearing the tick disables Continue again.
    connect(m_saved, &QCheckBox::toggled, m_continue, &QWidget::setEnabled);
    connect(m_continue, &QPushButton::clicked, this, [this] { close(true); });
    return view;
}

// Copies the provider's state to the introduction's widgets. They stay in the stack after the
// credentials view is shown, so a later change signal can still write to them. While a request
// runs, the referral field is locked along with the button.
void PassphraseSignupScreen::refresh()
{
    const AccountProvider &account = *m_context.account;
    const bool busy = account.loggingIn();
    const QString error =
        account.loginError() ? SignInErrorText::passphraseSignupScreen(*AppLocalizations::current(),
                                                                       *account.loginError())
                             : QString();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_generate->setBusy(busy);
    m_referral->setInputEnabled(!busy);
}

// Both the clipboard and the file take their text from here, in the language current at the time
// of the call.
QString PassphraseSignupScreen::credentialsText(const PassphraseSignupResult &result)
{
    return AppLocalizations::current()->passphraseFileBody(result.accountNumber, result.passphrase);
}

QCoro::Task<void> PassphraseSignupScreen::generate()
{
    // A call during a running sign-in, or after a result has arrived, ends here; otherwise a
    // second account could be requested and its credentials would replace those on show.
    if (m_context.account->loggingIn() || m_result)
        co_return;
    // Checked before the page is pinned, so a rejected code leaves no pin to undo.
    if (!m_referral->validate())
        co_return;
    QPointer<PassphraseSignupScreen> self(this);
    // The new session is stored before the credentials come back, and the gate switches to the
    // main screen underneath at once: this page stays on top until Continue, as the credentials
    // are shown only here.
    Navigator::setPinned(this, true);
    auto call =
        m_context.account->passphraseSignup(currentSignInLanguage(this), m_referral->code());
    std::optional<PassphraseSignupResult> result = co_await std::move(call);
    // If the page was destroyed during the wait, no member may be touched, not even to remove the
    // pin.
    if (!self)
        co_return;
    // Without a result there is nothing to protect, so the pin is removed and the introduction
    // stays for another try. The message itself is left to refresh().
    if (!result) {
        Navigator::setPinned(this, false);
        co_return;
    }
    // The order matters: the view is built from the stored result, and retranslateCredentials()
    // returns early unless both the result and the widgets exist. The view enters the stack only
    // when its texts are in place.
    self->m_result = std::move(result);
    QWidget *view = self->buildCredentials(*self->m_result);
    self->retranslateCredentials();
    self->m_views->addWidget(view);
    self->m_views->setCurrentWidget(view);
    // The keyboard goes on with the new view, at its first control.
    self->setFocusProxy(self->m_number.copy);
    self->m_number.copy->setFocus();
}

void PassphraseSignupScreen::copyBoth()
{
    if (!m_result)
        return;
    QGuiApplication::clipboard()->setText(credentialsText(*m_result));
    showSnack(AppLocalizations::current()->passphraseBothCopied());
}

void PassphraseSignupScreen::downloadFile()
{
    if (!m_result)
        return;
    const auto l10n = AppLocalizations::current();
    // Folders from the context are borrowed. Without them a system object is created, and `own`
    // keeps it alive until the save below is done.
    std::unique_ptr<UserFolders> own;
    UserFolders *folders = m_context.folders;
    if (!folders) {
        own = UserFolders::createSystem();
        folders = own.get();
    }
    const CredentialsFile::Outcome outcome =
        CredentialsFile::save(*folders, m_result->accountNumber, credentialsText(*m_result));
    // A path in the outcome means the file was written, and the message names it; otherwise the
    // message carries the error.
    showSnack(outcome.path ? l10n->passphraseFileSaved(*outcome.path)
                           : l10n->passphraseFileSaveFailed(outcome.error));
}

void PassphraseSignupScreen::showSnack(const QString &text)
{
    // With no snack bar host found for this page, the message is dropped; the copy or save has
    // already taken place.
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->showMessage(text);
}
