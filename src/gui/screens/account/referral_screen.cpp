/*
 * Shows the account's referral code as a link, a QR code and two copy buttons. Two things run side
 * by side from the constructor: a staged build of the scrolled parts and a request for the data.
 * _refresh stores the answer in m_info, and showAnswer turns it into a phase once the build has
 * finished, whichever of the two ends last. refresh applies the phase to the stack and the parts,
 * and retranslate writes the texts and the link. A generation counter lets an answer count only if
 * no newer request has begun.
 */
#include "screens/account/referral_screen.h"

#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_id.h"
#include "screens/account/referral_column.h"
#include "screens/account/referral_load_error.h"
#include "screens/account/referral_stats_screen.h"
#include "screens/qr/qr_code_card.h"
#include "screens/support/pull_to_refresh.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/card.h"
#include "widgets/content_box.h"
#include "widgets/filled_button.h"
#include "widgets/icon_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/navigator.h"
#include "widgets/outlined_button.h"
#include "widgets/progress_indicator.h"
#include "widgets/snack_bar_host.h"
#include "widgets/staged_build.h"
#include "widgets/tinted_box.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr int kColumn = 560;
// The code itself: 168 px, on a white box with a 12 px margin.
constexpr QrCodeCard::Look kQrLook{168, 12, 12, false, QrCodeImage::Correction::low};
} // namespace

ReferralScreen::ReferralScreen(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_appBar(new AppBar(QString()))
    , m_stats(new IconButton(QStringLiteral("bar_chart"), QString(), 22))
    , m_reload(new IconButton(QStringLiteral("refresh"), QString(), 22))
    , m_body(new QStackedWidget)
    , m_progress(new ProgressIndicator(36))
{
    setObjectName(QStringLiteral("referral_screen"));
    // The page paints its own opaque window background instead of letting what lies beneath it
    // show through.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_appBar->setObjectName(QStringLiteral("referral_app_bar"));
    m_appBar->setBackLabel(QString());
    m_stats->setObjectName(QStringLiteral("referral_stats"));
    m_reload->setObjectName(QStringLiteral("referral_reload"));
    m_appBar->addAction(m_stats);
    m_appBar->addAction(m_reload);

    // Built from the top down, each part placed before it is filled: a widget moved under a new
    // parent is styled again, all that is in it too.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    outer->addWidget(m_body, 1);

    // Page 0 of the stack; the scroll area added later by buildColumn becomes page 1, and refresh
    // relies on these two indexes.
    auto *loading = new QWidget;
    m_body->addWidget(loading);
    auto *loadingColumn = new QVBoxLayout(loading);
    m_progress->setObjectName(QStringLiteral("referral_progress"));
    loadingColumn->addWidget(m_progress, 0, Qt::AlignCenter);

    connect(m_reload, &IconButton::clicked, this, &ReferralScreen::again);
    connect(m_stats, &IconButton::clicked, this,
            [this] { startDetached(_openStats(), QStringLiteral("[referral] stats")); });
    // Focus given to the page goes to the back button, which is looked up by object name; if none
    // is found, the page keeps its own focus handling.
    if (QWidget *back = m_appBar->findChild<IconButton *>(QStringLiteral("back_button")))
        setFocusProxy(back);
    // The page opens on its progress while it asks: the scrolled column with the error view,
    // then the content, come a turn each behind it. An answer waits for the last.
    m_build = new StagedBuild({[this] { buildColumn(); },
                               [this] {
                                   // Relies on the stage before it, which sets m_column; the two
                                   // stages cannot be swapped.
                                   buildContent(m_column);
                                   // Waits for the last stage because m_error and m_content are
                                   // null until their stages have run.
                                   orderFocus({m_appBar, m_error, m_content});
                               }},
                              this);
    // Covers an answer that came before the build was done. If none has come yet, _refresh shows
    // it itself when it arrives.
    connect(m_build, &StagedBuild::finished, this, [this] {
        if (m_answered)
            showAnswer();
    });
    // Only the title bar and the progress get their texts here; buildContent calls this again for
    // the rest.
    retranslate();
    // Started after m_build is set, since _refresh reads it when the answer arrives.
    startDetached(_refresh(), QStringLiteral("[referral] load"));
}

// Nobody waits for this request. Calling it again during a running one is allowed: the older
// answer is dropped in _refresh.
void ReferralScreen::again()
{
    startDetached(_refresh(), QStringLiteral("[referral] refresh"));
}

void ReferralScreen::buildColumn()
{
    // The error view and the content sit in one scrollable column.
    const ReferralColumn made = ReferralColumn::build(
        m_body, QStringLiteral("referral_scroll"), kColumn, m_phase == Phase::loading,
        m_phase == Phase::failed, [this] { again(); });
    // Kept as plain pointers: the widget tree under the stack owns these parts.
    m_scroll = made.scroll;
    m_column = made.column;
    m_pull = made.pull;
    m_error = made.error;
}

void ReferralScreen::buildContent(QVBoxLayout *column)
{
    const Spacing &s = Theme::current().spacing;
    // Placed before it is filled, so that its parts are styled once.
    m_content = new Card(column->parentWidget());
    // Takes the current phase, because calls of refresh made before this point had no content to
    // show or hide.
    m_content->setVisible(m_phase == Phase::shown);
    // Index 1 is right after the error view and before the closing stretch.
    column->insertWidget(1, m_content);
    m_content->setObjectName(QStringLiteral("referral_content"));
    QVBoxLayout *card = m_content->body();
    card->setSpacing(s.lg);
    m_howItWorks = new Label(QString(), Label::Style::bodyMedium, Label::Tone::normal, m_content);
    m_howItWorks->setObjectName(QStringLiteral("referral_how_it_works"));
    m_howItWorks->setAlignment(Qt::AlignCenter);
    m_howItWorks->setWordWrap(true);
    card->addWidget(m_howItWorks);
    m_qr = new QrCodeCard(kQrLook, m_content);
    m_qr->setObjectName(QStringLiteral("referral_qr"));
    card->addWidget(m_qr, 0, Qt::AlignHCenter);
    auto *linkBox = new TintedBox(Inks::primary, 0.08, Theme::current().radii.chip, m_content);
    card->addWidget(linkBox);
    linkBox->setObjectName(QStringLiteral("referral_link_box"));
    auto *linkRow = new QVBoxLayout(linkBox);
    linkRow->setContentsMargins(s.md, s.md, s.md, s.md);
    m_link = new Label(QString(), Label::Style::monospace, Label::Tone::normal, linkBox);
    m_link->setObjectName(QStringLiteral("referral_link"));
    m_link->setWordWrap(true);
    m_link->setAlignment(Qt::AlignCenter);
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An address reads left to right in every language.
    m_link->setLayoutDirection(Qt::LeftToRight);
    linkRow->addWidget(m_link);
    // Stretches at both ends keep the two buttons in the middle of the row.
    auto *buttons = new QHBoxLayout;
    card->addLayout(buttons);
    buttons->setSpacing(s.sm);
    buttons->addStretch(1);
    m_copyLink = new FilledButton(QString(), m_content);
    m_copyLink->setObjectName(QStringLiteral("referral_copy_link"));
    m_copyLink->setIconName(QStringLiteral("copy"));
    buttons->addWidget(m_copyLink);
    m_copyCode = new OutlinedButton(QString(), m_content);
    m_copyCode->setObjectName(QStringLiteral("referral_copy_code"));
    // The code in the monospace family, at the size of a button's label.
    QFont mono = Label::fontFor(Label::Style::monospace);
    // The monospace font brings its own size, so the pixel size of the button label style is
    // copied over it.
    mono.setPixelSize(Label::fontFor(Label::Style::labelLarge).pixelSize());
    m_copyCode->setFont(mono);
    buttons->addWidget(m_copyCode);
    buttons->addStretch(1);
    // The link is built at the click from the current code and language, not read back from the
    // label. Without an answer there is nothing to copy and the click does nothing.
    connect(m_copyLink, &QAbstractButton::clicked, this, [this] {
        if (m_info)
            _copy(_shareLink(m_info->referralCode));
    });
    connect(m_copyCode, &QAbstractButton::clicked, this, [this] {
        if (m_info)
            _copy(m_info->referralCode);
    });
    // The constructor's call stopped before the content. If an answer is already in, this also
    // fills the link, the QR code and the code button.
    retranslate();
}

ReferralScreen::~ReferralScreen() = default;

// For the language "de" and the code "A&B=1" the part after the origin is
// "/app/de/sign-up?ref=A%26B%3D1": the & and = of the code are escaped and cannot start a second
// parameter.
QString ReferralScreen::shareLinkFor(const QString &webOrigin, const QString &language,
                                     const QString &code)
{
    // The code comes from the control plane: encoded, it stays one query value.
    return webOrigin + QStringLiteral("/app/") + language + QStringLiteral("/sign-up?ref=") +
           QString::fromLatin1(QUrl::toPercentEncoding(code));
}

// The language part of the current locale name, or "en" when no texts are available, so that the
// link always has a language segment.
QString ReferralScreen::language() const
{
    const auto texts = AppLocalizations::of(this);
    return texts ? LocaleId::fromString(texts->localeName()).language : QStringLiteral("en");
}

QString ReferralScreen::_shareLink(const QString &code) const
{
    return shareLinkFor(m_scope.account().webOrigin(), language(), code);
}

// The copy is made first and does not depend on the message: without a snack bar host or texts it
// still happens, only silently.
void ReferralScreen::_copy(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    const auto texts = AppLocalizations::of(this);
    if (SnackBarHost *messages = SnackBarHost::of(this); messages && texts)
        messages->showMessage(texts->referralCopied());
}

// Each call takes the next number. If request 1 is still out when request 2 starts, the answer to
// 1 finds the counter at 2 and is dropped, even if it arrives last.
QCoro::Task<void> ReferralScreen::_refresh()
{
    const quint64 mine = ++m_generation;
    m_phase = Phase::loading;
    m_answered = false;
    refresh();
    QPointer<ReferralScreen> self(this);
    QCoro::Task<std::optional<ReferralsInfo>> request = m_scope.account().getReferrals();
    std::optional<ReferralsInfo> info = co_await std::move(request);
    // The pointer is tested first, because the counter lives in the page and cannot be read once
    // the page is gone.
    if (!self || mine != self->m_generation)
        co_return;
    // An answer with an empty code counts as a failure here: there would be no link to share.
    const bool usable = info && !info->referralCode.isEmpty();
    // Replaces the previous data in both cases, so a failed reload does not leave an old code
    // behind for the copy buttons.
    self->m_info = usable ? std::move(info) : std::nullopt;
    self->m_answered = true;
    // Shown with the page whole: an early answer waits for the last stage of its build.
    if (self->m_build->isFinished())
        self->showAnswer();
}

// Runs only once the build is finished, either from _refresh or from the finished signal. Clearing
// the flag marks the answer as used.
void ReferralScreen::showAnswer()
{
    m_answered = false;
    m_phase = m_info ? Phase::shown : Phase::failed;
    refresh();
}

QCoro::Task<void> ReferralScreen::_openStats()
{
    // Without a navigator above this page nothing is created, so no page is left without an owner.
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // Built inside the stack, the page is styled once instead of again when it is pushed.
    auto pushed = navigator->push(new ReferralStatsScreen(m_scope, navigator));
    co_await std::move(pushed);
}

// Safe to call at any stage of the build is not assumed by chance: the parts made in the
// constructor come first, and the rest waits for m_content.
void ReferralScreen::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_appBar->setTitle(texts->referralTitle());
    m_appBar->setBackLabel(texts->wizardBack());
    m_stats->setLabel(texts->referralStatsTooltip());
    m_reload->setLabel(texts->ticketsRefresh());
    m_progress->setAccessibleName(texts->referralTitle());
    // The content may not be built yet.
    if (!m_content)
        return;
    m_howItWorks->setText(texts->referralHowItWorks());
    m_copyLink->setText(texts->referralCopyLink());
    m_copyLink->setAccessibleName(texts->referralCopyLink());
    // With no data the link parts keep their old text, which is not seen because the content is
    // shown only in the shown phase.
    if (m_info) {
        // The link carries the interface language.
        const QString link = _shareLink(m_info->referralCode);
        m_qr->setText(link);
        m_qr->setAccessibleName(link);
        m_link->setText(link);
        // The code itself is the button's label, so the accessible name puts the word for copying
        // in front of it.
        m_copyCode->setText(m_info->referralCode);
        m_copyCode->setAccessibleName(texts->copy() + QStringLiteral(": ") + m_info->referralCode);
    }
}

void ReferralScreen::refresh()
{
    const bool loading = m_phase == Phase::loading;
    // Index 1 exists by the time it is asked for: the phase leaves loading only in showAnswer,
    // after the build.
    m_body->setCurrentIndex(loading ? 0 : 1);
    m_reload->setEnabled(!loading);
    // While it loads, the parts not built yet are hidden anyway.
    if (m_pull)
        m_pull->setEnabled(!loading);
    if (m_error)
        m_error->setVisible(m_phase == Phase::failed);
    if (m_content)
        m_content->setVisible(m_phase == Phase::shown);
    // Needed after a new answer too, since the link, the QR code and the code button are filled
    // there.
    retranslate();
}

void ReferralScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
