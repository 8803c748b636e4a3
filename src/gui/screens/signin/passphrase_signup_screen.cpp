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
#include "widgets/card.h"
#include "widgets/filled_button.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/label.h"
#include "widgets/outlined_button.h"
#include "widgets/snack_bar_host.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// A card-like box on a tint of the error colour, for warnings.
class TintBox final : public QWidget
{
public:
    explicit TintBox(QColor tint)
        : m_tint(tint)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = Theme::current().radii.card;
        p.setPen(Qt::NoPen);
        p.setBrush(m_tint);
        p.drawRoundedRect(QRectF(rect()), r, r);
    }

private:
    QColor m_tint;
};

QWidget *iconRow(const QString &icon, const QColor &color, QWidget *content, QWidget *box)
{
    const Theme &theme = Theme::current();
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(theme.spacing.lg, theme.spacing.md + 2, theme.spacing.lg,
                            theme.spacing.md + 2);
    row->setSpacing(theme.spacing.md);
    auto *glyph = new QLabel;
    glyph->setPixmap(Icons::pixmap(icon, color, 22, box->devicePixelRatioF()));
    row->addWidget(glyph, 0, Qt::AlignTop);
    row->addWidget(content, 1);
    return box;
}
} // namespace

PassphraseSignupScreen::PassphraseSignupScreen(SignInContext context, QWidget *parent)
    : SignInPage(AppLocalizations::current()->psuAppBarTitle(),
                 QStringLiteral("passphrase-signup-screen"), 480, parent)
    , m_context(std::move(context))
{
    m_views = new QStackedWidget;
    m_views->addWidget(buildIntro());
    fitStackToCurrent(m_views);
    column()->addWidget(m_views);
    column()->addStretch(1);
    connect(m_context.account, &AccountProvider::changed, this, &PassphraseSignupScreen::refresh);
    refresh();
}

QWidget *PassphraseSignupScreen::buildIntro()
{
    const auto l10n = AppLocalizations::current();
    const Theme &theme = Theme::current();
    auto *intro = new QWidget;
    auto *col = new QVBoxLayout(intro);
    col->setContentsMargins(0, theme.spacing.sm, 0, 0);
    col->setSpacing(theme.spacing.lg);
    auto *shield = new QLabel;
    shield->setPixmap(
        Icons::pixmap(QStringLiteral("shield"), theme.colors.primary, 64, devicePixelRatioF()));
    col->addWidget(shield, 0, Qt::AlignHCenter);
    auto *title = new Label(l10n->psuIntroTitle(), Label::Style::titleLarge);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    col->addWidget(title);
    auto *body = new Label(l10n->psuIntroBody(), Label::Style::bodyMedium, Label::Tone::muted);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    col->addWidget(body);

    auto *warningText =
        new Label(l10n->psuIntroWarning(), Label::Style::bodyMedium, Label::Tone::normal);
    warningText->setWordWrap(true);
    auto *warning =
        iconRow(QStringLiteral("warning"), theme.colors.error, warningText,
                new TintBox(withOpacity(theme.colors.error, theme.isDark() ? 0.16 : 0.08)));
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
    m_generate = new PrimaryButton(QStringLiteral("signup-generate"), l10n->psuGenerate(), 48);
    col->addWidget(m_generate);
    col->addStretch(1);
    connect(m_generate, &PrimaryButton::clicked, this,
            [this] { startDetached(generate(), QStringLiteral("anonymous sign-up")); });
    return intro;
}

QWidget *PassphraseSignupScreen::credentialCard(const QString &label, const QString &value,
                                                const QString &objectName)
{
    const auto l10n = AppLocalizations::current();
    auto *card = new Card;
    card->setObjectName(objectName);
    auto *row = new QHBoxLayout;
    row->setSpacing(Theme::current().spacing.sm);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::current().spacing.xs);
    texts->addWidget(new Label(label, Label::Style::labelMedium, Label::Tone::muted));
    auto *shown = new Label(value, Label::Style::bodyLarge);
    shown->setObjectName(objectName + QStringLiteral("-value"));
    QFont mono = TypeScale::make(16, QFont::Medium);
    mono.setFamilies(QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")} +
                     TypeScale::uiFamilies());
    mono.setStyleHint(QFont::Monospace);
    shown->setFont(mono);
    shown->setWordWrap(true);
    shown->setAlignment(readingAlignment());
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texts->addWidget(shown);
    row->addLayout(texts, 1);
    auto *copy = new IconButton(QStringLiteral("copy"), l10n->copy());
    copy->setObjectName(objectName + QStringLiteral("-copy"));
    row->addWidget(copy, 0, Qt::AlignVCenter);
    card->body()->addLayout(row);
    connect(copy, &QToolButton::clicked, this, [this, value] {
        QGuiApplication::clipboard()->setText(value);
        showSnack(AppLocalizations::current()->copied());
    });
    return card;
}

QWidget *PassphraseSignupScreen::trialWithheldCard(const TrialVerdict &verdict)
{
    const auto l10n = AppLocalizations::current();
    const Theme &theme = Theme::current();
    auto *texts = new QWidget;
    auto *col = new QVBoxLayout(texts);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(theme.spacing.xs);
    col->addWidget(new Label(l10n->trialWithheldTitle(), Label::Style::titleSmall));
    auto *body = new Label(verdict.reason == u"device_reused" ? l10n->trialWithheldDeviceReused()
                                                              : l10n->trialWithheldGeneric(),
                           Label::Style::bodyMedium, Label::Tone::muted);
    body->setObjectName(QStringLiteral("signup-trial-withheld-body"));
    body->setWordWrap(true);
    col->addWidget(body);
    auto *card = iconRow(QStringLiteral("hourglass"), Theme::warningStrong(), texts,
                         new TintBox(withOpacity(Theme::warning(), theme.isDark() ? 0.14 : 0.16)));
    card->setObjectName(QStringLiteral("signup-trial-withheld"));
    return card;
}

QWidget *PassphraseSignupScreen::buildCredentials(const PassphraseSignupResult &result)
{
    const auto l10n = AppLocalizations::current();
    const Theme &theme = Theme::current();
    auto *view = new QWidget;
    auto *col = new QVBoxLayout(view);
    col->setContentsMargins(0, theme.spacing.sm, 0, 0);
    col->setSpacing(theme.spacing.lg);
    auto *headline =
        new Label(l10n->psuSaveHeadline(), Label::Style::titleLarge, Label::Tone::error);
    headline->setAlignment(Qt::AlignCenter);
    headline->setWordWrap(true);
    col->addWidget(headline);
    auto *subtitle =
        new Label(l10n->psuSaveSubtitle(), Label::Style::bodyMedium, Label::Tone::muted);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    col->addWidget(subtitle);
    if (result.trial && !result.trial->granted)
        col->addWidget(trialWithheldCard(*result.trial));
    col->addWidget(credentialCard(l10n->psuAccountNumber(), result.accountNumber,
                                  QStringLiteral("signup-account-number")));
    col->addWidget(credentialCard(l10n->psuPassphrase(), result.passphrase,
                                  QStringLiteral("signup-passphrase")));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(theme.spacing.md);
    auto *copyBothButton = new OutlinedButton(l10n->passphraseCopyBoth());
    copyBothButton->setObjectName(QStringLiteral("signup-copy-both"));
    copyBothButton->setIconName(QStringLiteral("copy"));
    auto *saveButton = new OutlinedButton(l10n->passphraseDownload());
    saveButton->setObjectName(QStringLiteral("signup-save-file"));
    saveButton->setIconName(QStringLiteral("download"));
    buttons->addWidget(copyBothButton, 1);
    buttons->addWidget(saveButton, 1);
    col->addLayout(buttons);

    auto *saved = new ConfirmCheckBox(l10n->psuSavedCheckbox());
    saved->setObjectName(QStringLiteral("signup-saved"));
    col->addWidget(saved);
    m_continue = new FilledButton(l10n->psuContinue());
    m_continue->setObjectName(QStringLiteral("signup-continue"));
    m_continue->setMinimumHeight(48);
    m_continue->setEnabled(false);
    col->addWidget(m_continue);
    col->addStretch(1);

    connect(copyBothButton, &QPushButton::clicked, this, &PassphraseSignupScreen::copyBoth);
    connect(saveButton, &QPushButton::clicked, this, &PassphraseSignupScreen::downloadFile);
    connect(saved, &QCheckBox::toggled, m_continue, &QWidget::setEnabled);
    connect(m_continue, &QPushButton::clicked, this, [this] { close(true); });
    return view;
}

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

QString PassphraseSignupScreen::credentialsText(const PassphraseSignupResult &result)
{
    return AppLocalizations::current()->passphraseFileBody(result.accountNumber, result.passphrase);
}

QCoro::Task<void> PassphraseSignupScreen::generate()
{
    if (m_context.account->loggingIn() || m_result)
        co_return;
    if (!m_referral->validate())
        co_return;
    QPointer<PassphraseSignupScreen> self(this);
    auto call =
        m_context.account->passphraseSignup(currentSignInLanguage(this), m_referral->code());
    std::optional<PassphraseSignupResult> result = co_await std::move(call);
    if (!self || !result)
        co_return;
    self->m_result = std::move(result);
    QWidget *view = self->buildCredentials(*self->m_result);
    self->m_views->addWidget(view);
    self->m_views->setCurrentWidget(view);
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
    std::unique_ptr<UserFolders> own;
    UserFolders *folders = m_context.folders;
    if (!folders) {
        own = UserFolders::createSystem();
        folders = own.get();
    }
    const CredentialsFile::Outcome outcome =
        CredentialsFile::save(*folders, m_result->accountNumber, credentialsText(*m_result));
    showSnack(outcome.path ? l10n->passphraseFileSaved(*outcome.path)
                           : l10n->passphraseFileSaveFailed(outcome.error));
}

void PassphraseSignupScreen::showSnack(const QString &text)
{
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->showMessage(text);
}
