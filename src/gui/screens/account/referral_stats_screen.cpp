/*
 * Shows the counters of the account's invitations and a list of the invited users. The constructor
 * starts a staged build and a request together; _refresh keeps the answer, and showAnswer runs
 * when both are done. It picks the phase, lets showInfo fill the counters and tiles, and then
 * calls refresh to switch from the progress to the result. The tiles hold the user they show, so a
 * language change can redraw them without asking the server again.
 */
#include "screens/account/referral_stats_screen.h"

#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_id.h"
#include "screens/account/invited_tile.h"
#include "screens/account/referral_column.h"
#include "screens/account/referral_load_error.h"
#include "screens/account/stat_chip.h"
#include "screens/support/pull_to_refresh.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/card.h"
#include "widgets/content_box.h"
#include "widgets/divider.h"
#include "widgets/icon_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/progress_indicator.h"
#include "widgets/section_header.h"
#include "widgets/staged_build.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int kColumn = 720;
} // namespace

ReferralStatsScreen::ReferralStatsScreen(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_appBar(new AppBar(QString()))
    , m_reload(new IconButton(QStringLiteral("refresh"), QString(), 22))
    , m_body(new QStackedWidget)
    , m_progress(new ProgressIndicator(36))
{
    setObjectName(QStringLiteral("referral_stats_screen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_appBar->setObjectName(QStringLiteral("referral_stats_app_bar"));
    m_appBar->setBackLabel(QString());
    m_reload->setObjectName(QStringLiteral("referral_stats_reload"));
    m_appBar->addAction(m_reload);

    // Built from the top down, each part placed before it is filled: a widget moved under a new
    // parent is styled again, all that is in it too.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    outer->addWidget(m_body, 1);

    // The progress page must be added first: refresh selects it as index 0 and the scroll area,
    // which comes later, as index 1.
    auto *loading = new QWidget;
    m_body->addWidget(loading);
    auto *loadingColumn = new QVBoxLayout(loading);
    m_progress->setObjectName(QStringLiteral("referral_stats_progress"));
    loadingColumn->addWidget(m_progress, 0, Qt::AlignCenter);

    // Hands the page's keyboard focus to the back button, if the title bar has a child of that
    // name.
    if (QWidget *back = m_appBar->findChild<IconButton *>(QStringLiteral("back_button")))
        setFocusProxy(back);
    connect(m_reload, &IconButton::clicked, this, &ReferralStatsScreen::again);
    // The page opens on its progress while it asks: the scrolled column with the error view, then
    // the counters with the list, come a turn each behind it. An answer waits for the last.
    m_build = new StagedBuild({[this] { buildColumn(); },
                               [this] {
                                   // Uses m_column from the stage before, both as the layout and
                                   // to find the parent for the content.
                                   buildContent();
                                   // The list has no place in this order; it names only the title
                                   // bar and the error view, which exists since the first stage.
                                   orderFocus({m_appBar, m_error});
                               }},
                              this);
    // Handles an answer that arrived during the build. One that arrives later is shown by _refresh
    // directly.
    connect(m_build, &StagedBuild::finished, this, [this] {
        if (m_answered)
            showAnswer();
    });
    retranslate();
    // Comes last in the constructor, because _refresh uses the stack, the reload button and
    // m_build.
    startDetached(_refresh(), QStringLiteral("[referral] stats load"));
}

// Shared by the reload button, the pull gesture and the retry button, so all three start the same
// kind of request.
void ReferralStatsScreen::again()
{
    startDetached(_refresh(), QStringLiteral("[referral] stats refresh"));
}

void ReferralStatsScreen::buildColumn()
{
    // The current phase is passed in because earlier calls of refresh could not reach parts that
    // did not exist yet.
    const ReferralColumn made = ReferralColumn::build(
        m_body, QStringLiteral("referral_stats_scroll"), kColumn, m_phase == Phase::loading,
        m_phase == Phase::failed, [this] { again(); });
    m_scroll = made.scroll;
    m_column = made.column;
    m_pull = made.pull;
    m_error = made.error;
}

void ReferralStatsScreen::buildContent()
{
    const Spacing &s = Theme::current().spacing;
    // Placed before it is filled, so that its parts are styled once.
    m_content = new QWidget(m_column->parentWidget());
    // Hidden while loading, so the counters and the empty note are not seen before they have been
    // filled.
    m_content->setVisible(m_phase == Phase::shown);
    // Between the error view at 0 and the stretch that ends the column.
    m_column->insertWidget(1, m_content);
    m_content->setObjectName(QStringLiteral("referral_stats_content"));
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(s.md);
    auto *chips = new QHBoxLayout;
    content->addLayout(chips);
    chips->setSpacing(s.sm);
    m_invited = new StatChip(QStringLiteral("referral_stats_invited"), m_content);
    m_pending = new StatChip(QStringLiteral("referral_stats_pending"), m_content);
    m_granted = new StatChip(QStringLiteral("referral_stats_granted"), m_content);
    // An equal stretch of 1 lets the three chips share the width evenly, as far as their minimum
    // sizes allow.
    for (StatChip *chip : {m_invited, m_pending, m_granted})
        chips->addWidget(chip, 1);
    content->addSpacing(s.sm);
    m_header = new SectionHeader(QString(), m_content);
    m_header->setObjectName(QStringLiteral("referral_stats_header"));
    content->addWidget(m_header);
    m_list = new Card(m_content);
    m_list->setObjectName(QStringLiteral("referral_stats_list"));
    content->addWidget(m_list);
    // No side margins on the card body; the empty note brings its own margins on all four sides.
    m_list->body()->setContentsMargins(0, s.xs, 0, s.xs);
    m_list->body()->setSpacing(0);
    m_empty = new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted, m_list);
    m_empty->setObjectName(QStringLiteral("referral_stats_empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(s.lg, s.lg, s.lg, s.lg);
    // The note is the first item of the card and stays there; tiles are added after it, and
    // showInfo only switches its visibility.
    m_list->body()->addWidget(m_empty);
    // The constructor's call returned before these parts, so their labels get their first text
    // here.
    retranslate();
}

ReferralStatsScreen::~ReferralStatsScreen() = default;

// Passed to the tiles for their dates; "en" stands in when no texts can be found.
QString ReferralStatsScreen::language() const
{
    const auto texts = AppLocalizations::of(this);
    return texts ? LocaleId::fromString(texts->localeName()).language : QStringLiteral("en");
}

QCoro::Task<void> ReferralStatsScreen::_refresh()
{
    // The number of this request. A later call raises the counter, and this one then recognises
    // that its answer is no longer wanted.
    const quint64 mine = ++m_generation;
    m_phase = Phase::loading;
    // Drops an answer that is still waiting for the build, so the finished signal cannot show it
    // while a newer request runs.
    m_answered = false;
    refresh();
    QPointer<ReferralStatsScreen> self(this);
    QCoro::Task<std::optional<ReferralsInfo>> request = m_scope.account().getReferrals();
    std::optional<ReferralsInfo> info = co_await std::move(request);
    // Past the await the page may be gone, so self is tested before the counter is read through
    // it, and the lines below use self as well.
    if (!self || mine != self->m_generation)
        co_return;
    // A failed request stores an empty value over the earlier data, which showAnswer then turns
    // into the failed phase.
    self->m_info = std::move(info);
    self->m_answered = true;
    // Shown with the page whole: an early answer waits for the last stage of its build.
    if (self->m_build->isFinished())
        self->showAnswer();
}

void ReferralStatsScreen::showAnswer()
{
    // Cleared first, as the answer is being used now; the next one has to set it again.
    m_answered = false;
    // Unlike the invitation page, an account without a code still has statistics.
    m_phase = m_info ? Phase::shown : Phase::failed;
    // Filled before refresh makes the content visible, so the old numbers do not appear first.
    // After a failure the old tiles remain, hidden with the content.
    if (m_info)
        showInfo(*m_info);
    refresh();
}

// Needs the content to be built, since it uses the chips, the card and the note without null
// checks. With 5 tiles and 3 users, two tiles are deleted and three refilled; with 2 tiles and 3
// users, two are refilled and one is added.
void ReferralStatsScreen::showInfo(const ReferralsInfo &info)
{
    // The counters as served, not recounted from the list.
    m_invited->setValue(info.invitedCount);
    m_pending->setValue(info.pendingRewards);
    m_granted->setValue(info.grantedRewards);
    // Tiles are reused in place; only the count changes the tree.
    while (m_tiles.size() > info.invited.size()) {
        // Deleting a widget also takes it out of its parent and layout, so the card needs no
        // further clean-up.
        delete m_tiles.takeLast();
    }
    const QString lang = language();
    QVBoxLayout *list = m_list->body();
    for (qsizetype i = 0; i < info.invited.size(); ++i) {
        // True only when the existing tiles have run out. Appending raises the size by one, so
        // m_tiles[i] below is valid for each index.
        if (i == m_tiles.size()) {
            auto *tile = new InvitedTile;
            list->addWidget(tile);
            m_tiles.append(tile);
        }
        m_tiles[i]->setUser(info.invited[i], lang);
    }
    // The note and the tiles exclude each other: with no users, the loop above has removed every
    // tile.
    m_empty->setVisible(info.invited.isEmpty());
}

// Does not depend on the phase, so it can run while a request is pending; the tiles from the last
// answer are then updated although hidden.
void ReferralStatsScreen::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_appBar->setTitle(texts->referralStatsTitle());
    m_appBar->setBackLabel(texts->wizardBack());
    m_reload->setLabel(texts->ticketsRefresh());
    m_progress->setAccessibleName(texts->referralStatsTitle());
    // The counters and the list may not be built yet.
    if (!m_content)
        return;
    m_invited->setLabel(texts->referralStatsInvited());
    m_pending->setLabel(texts->referralStatsPending());
    m_granted->setLabel(texts->referralStatsGranted());
    m_header->setText(texts->referralInvitedHeader());
    m_empty->setText(texts->referralEmpty());
    // Dates follow the language.
    const QString lang = language();
    // Each tile is given its own user again with the new language, which works without m_info, for
    // instance after a failed reload. The const view keeps the loop from detaching the list.
    for (InvitedTile *tile : std::as_const(m_tiles))
        tile->setUser(tile->user(), lang);
}

// Applies the phase to the parts that exist so far. It leaves the texts alone, as none of them
// here depends on the phase.
void ReferralStatsScreen::refresh()
{
    const bool loading = m_phase == Phase::loading;
    // The result page is selected only after showAnswer has set another phase, and by then the
    // build has added it.
    m_body->setCurrentIndex(loading ? 0 : 1);
    m_reload->setEnabled(!loading);
    // While it loads, the parts not built yet are hidden anyway.
    if (m_pull)
        m_pull->setEnabled(!loading);
    if (m_error)
        m_error->setVisible(m_phase == Phase::failed);
    if (m_content)
        m_content->setVisible(m_phase == Phase::shown);
}

void ReferralStatsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
