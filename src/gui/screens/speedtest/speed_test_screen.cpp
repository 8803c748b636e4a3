/*
 * Runs speed tests and lists past ones on two tabbed pages. Clicks are passed to the state object;
 * its changed signal and the tunnel's both lead to refresh, which reads the state afresh and
 * writes it to the widgets. The widgets are created in the constructor's initialiser list, placed
 * by build and given their texts by retranslate, which ends in refresh. The state works on the
 * service owned by the screen, so the service is created before it and destroyed after it.
 */
#include "screens/speedtest/speed_test_screen.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "routing/split_tunnel_provider.h"
#include "screens/signin/reading_alignment.h"
#include "screens/speedtest/history_card.h"
#include "screens/speedtest/leaderboard_row.h"
#include "screens/speedtest/phase_chips.h"
#include "screens/stats/fill_bar.h"
#include "speedtest/speed_test_screen_rules.h"
#include "speedtest/speed_test_service.h"
#include "theme/theme.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"
#include "util/clock.h"
#include "widgets/app_bar.h"
#include "widgets/card.h"
#include "widgets/divider.h"
#include "widgets/filled_button.h"
#include "widgets/label.h"
#include "widgets/outlined_button.h"
#include "widgets/progress_indicator.h"
#include "widgets/section_header.h"
#include "widgets/segmented_button.h"
#include "widgets/snack_bar_host.h"
#include "widgets/text_button.h"
#include "widgets/tinted_box.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The greatest width of a page's content; a wider window adds empty space at both sides.
constexpr int kColumnWidth = 640;
// A segment's padding and the check mark of the chosen one.
constexpr int kSegmentCheckRoom = 32 + 24 + 8;

// Wraps a page's content in a scroll area that keeps it centred. The result has no parent yet; the
// caller hands it to the page stack, which takes ownership.
QScrollArea *scrolled(QWidget *content)
{
    auto *scroll = new QScrollArea;
    // The scroll area takes no focus itself, so the Tab key moves straight between the controls
    // inside.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *canvas = new QWidget;
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(0, 0, 0, 0);
    content->setMaximumWidth(kColumnWidth);
    centre->addStretch(1);
    // With stretch 1000 against 1 and 1 the content takes nearly the whole width, about 499 of 500
    // pixels. At 1000 pixels it stops at its maximum of 640, and the remaining 360 are split into
    // 180 on each side.
    centre->addWidget(content, 1000);
    centre->addStretch(1);
    scroll->setWidget(canvas);
    return scroll;
}

// The switch has no default branch, so a compiler that checks enum switches can point out a phase
// added later without a text.
QString phaseText(const AppLocalizations &texts, SpeedTestPhase phase)
{
    switch (phase) {
    case SpeedTestPhase::idle:
        return texts.speedTestIdle();
    case SpeedTestPhase::latency:
        return texts.speedTestPhaseLatency();
    case SpeedTestPhase::download:
        return texts.speedTestPhaseDownload();
    case SpeedTestPhase::upload:
        return texts.speedTestPhaseUpload();
    case SpeedTestPhase::done:
        return texts.speedTestDone();
    case SpeedTestPhase::error:
        return texts.speedTestErrorLabel();
    }
    // Reached only by a value that is none of the listed phases.
    return {};
}
} // namespace

// The service is initialised before the state because the header declares it first, and the state
// is handed a reference to it. The widgets start without a parent and get one when build puts them
// into layouts.
SpeedTestScreen::SpeedTestScreen(TunnelProvider &tunnel, PreferenceStore &preferences,
                                 SpeedTestTimings timings, SpeedTestSeriesTimings seriesTimings,
                                 QWidget *parent)
    : QWidget(parent)
    , m_service(std::make_unique<SpeedTestService>(preferences, Clock::system(), timings))
    , m_state(new SpeedTestScreenState(tunnel, *m_service, seriesTimings, this))
    , m_tunnel(tunnel)
    , m_appBar(new AppBar(QString()))
    , m_tabs(new SegmentedButton({AppLocalizations::current()->speedTestRun(),
                                  AppLocalizations::current()->speedTestHistory()}))
    , m_pages(new QStackedWidget)
    , m_serverRow(new QWidget)
    , m_server(new Label(QString(), Label::Style::titleMedium))
    , m_badgeBox(new TintedBox(Inks::primary, 0.15, 10))
    , m_badge(new Label(QString(), Label::Style::labelMedium, Label::Tone::primary))
    , m_figure(new Label(QString(), Label::Style::headlineSmall))
    , m_phase(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_bar(new FillBar(8))
    , m_chips(new PhaseChips)
    , m_start(new FilledButton)
    , m_all(new OutlinedButton)
    , m_notConnected(new Label(QString(), Label::Style::bodySmall, Label::Tone::error))
    , m_boardHeading(new SectionHeader(QString()))
    , m_board(new Card)
    , m_historySpinner(new ProgressIndicator)
    , m_noHistory(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_historyList(new QVBoxLayout)
    , m_clear(new TextButton)
{
    // The widgets must be in place before retranslate below, whose refresh shows and hides them:
    // showing a widget that has no parent would open it as a window of its own.
    build();
    connect(m_state, &SpeedTestScreenState::changed, this, &SpeedTestScreen::refresh);
    connect(m_state, &SpeedTestScreenState::message, this, &SpeedTestScreen::showSnack);
    connect(&tunnel, &TunnelProvider::changed, this, &SpeedTestScreen::refresh);
    // The tab index is used directly as the page index, so the pages must be added in the order of
    // the tabs.
    connect(m_tabs, &SegmentedButton::selectionChanged, m_pages, &QStackedWidget::setCurrentIndex);
    // One button both starts and stops. The state is asked at the moment of the click, so the
    // choice does not depend on the label shown.
    connect(m_start, &QAbstractButton::clicked, this, [this] {
        if (m_state->running())
            m_state->_stopTest();
        else
            startDetached(m_state->_runTest(false), QStringLiteral("[speed_test] run"));
    });
    // The argument true asks for the series over the saved servers, where the start button's false
    // asks for a single test.
    connect(m_all, &QAbstractButton::clicked, this, [this] {
        startDetached(m_state->_runTest(true), QStringLiteral("[speed_test] all servers"));
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_state->clearHistory(); });
    retranslate();
    // Comes after the connections and the first refresh, so that a change reported while loading
    // already finds its slot.
    m_state->_loadHistory();
}

// Left to Qt, the state would be deleted as a child in the QWidget destructor, which runs after
// the members are gone, and it would then outlive the service it refers to. Deleting it here turns
// that order round; Qt also takes it off the list of children, so it is not deleted twice.
SpeedTestScreen::~SpeedTestScreen()
{
    // The state goes first: a test under way then runs to its end unobserved.
    delete m_state;
}

// Sets up the fixed frame of app bar, tabs and page stack, then fills the two pages. It sets no
// translated text; that is left to retranslate.
void SpeedTestScreen::build()
{
    setObjectName(QStringLiteral("speed_test_screen"));
    // The screen fills its own ground with the palette's window colour, so whatever lies behind it
    // does not show through.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    const Theme &theme = Theme::current();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    auto *band = new QWidget;
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(theme.spacing.lg, 0, theme.spacing.lg, theme.spacing.md);
    m_tabs->setObjectName(QStringLiteral("speed_test_tabs"));
    bandRow->addWidget(m_tabs, 0, Qt::AlignHCenter);
    outer->addWidget(band);
    m_pages->setObjectName(QStringLiteral("speed_test_pages"));
    // The pages are placed before they are filled, so that each control is styled once.
    outer->addWidget(m_pages, 1);
    // The run page goes in first and gets index 0, matching the first tab; swapping these two
    // calls would make the tabs open the wrong pages.
    buildRunPage();
    buildHistoryPage();
    // Start may be disabled; the tabs always take the first focus.
    setFocusProxy(m_tabs->segment(0));
}

// Builds the card with the server, figure, progress and buttons, and below it the leaderboard,
// which stays without rows until refreshLeaderboard adds them.
void SpeedTestScreen::buildRunPage()
{
    const Theme &theme = Theme::current();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *scroll = scrolled(content);
    scroll->setObjectName(QStringLiteral("speed_test_run_page"));
    m_pages->addWidget(scroll);
    column->setContentsMargins(theme.spacing.lg, 0, theme.spacing.lg, theme.spacing.xxl);
    column->setSpacing(0);

    auto *card = new Card;
    column->addWidget(card);
    card->setObjectName(QStringLiteral("speed_test_card"));
    QVBoxLayout *body = card->body();
    body->setSpacing(theme.spacing.md);
    body->addWidget(m_serverRow);
    // The row is a widget rather than a bare layout, so that refresh can hide it with one call
    // when there is no server label.
    auto *serverRow = new QHBoxLayout(m_serverRow);
    serverRow->setContentsMargins(0, 0, 0, 0);
    serverRow->setSpacing(theme.spacing.sm);
    m_server->setObjectName(QStringLiteral("speed_test_server"));
    m_server->setElided(true);
    m_server->setAlignment(readingAlignment());
    // With the Ignored policy the text's length has no say in the layout: a long server name is
    // cut short instead of widening the card or pushing the badge out.
    m_server->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    serverRow->addWidget(m_server, 1);
    auto *badgeRow = new QHBoxLayout(m_badgeBox);
    badgeRow->setContentsMargins(theme.spacing.sm, theme.spacing.xxs, theme.spacing.sm,
                                 theme.spacing.xxs);
    m_badge->setObjectName(QStringLiteral("speed_test_series_badge"));
    // "2/5" reads left to right in every language.
    m_badge->setLayoutDirection(Qt::LeftToRight);
    badgeRow->addWidget(m_badge);
    serverRow->addWidget(m_badgeBox);

    m_figure->setObjectName(QStringLiteral("speed_test_figure"));
    m_figure->setAlignment(readingAlignment());
    QFont big = Label::fontFor(Label::Style::headlineSmall);
    // A font is sized in pixels or in points, and pixelSize gives -1 for one sized in points. Both
    // branches enlarge by the same factor, so 20 pixels become 20 * 8 / 5 = 32, and 15 points
    // become 24.
    if (big.pixelSize() > 0)
        big.setPixelSize(big.pixelSize() * 8 / 5);
    else
        big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_figure->setFont(big);
    body->addWidget(m_figure);
    m_phase->setObjectName(QStringLiteral("speed_test_phase"));
    body->addWidget(m_phase);
    m_bar->setObjectName(QStringLiteral("speed_test_progress"));
    body->addWidget(m_bar);
    body->addWidget(m_chips);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(theme.spacing.md);
    m_start->setObjectName(QStringLiteral("speed_test_start"));
    m_all->setObjectName(QStringLiteral("speed_test_all"));
    m_all->setIconName(QStringLiteral("server"));
    // Equal stretch factors let the two buttons share the width evenly, even when one label is
    // longer.
    buttons->addWidget(m_start, 1);
    buttons->addWidget(m_all, 1);
    body->addLayout(buttons);
    m_notConnected->setObjectName(QStringLiteral("speed_test_not_connected"));
    m_notConnected->setWordWrap(true);
    body->addWidget(m_notConnected);

    column->addSpacing(theme.spacing.xl);
    m_boardHeading->setObjectName(QStringLiteral("speed_test_leaderboard_heading"));
    column->addWidget(m_boardHeading);
    column->addSpacing(theme.spacing.sm);
    m_board->setObjectName(QStringLiteral("speed_test_leaderboard"));
    // No side margins here, so the rows and the dividers between them run the full width of the
    // card.
    m_board->body()->setContentsMargins(0, theme.spacing.xs, 0, theme.spacing.xs);
    m_board->body()->setSpacing(0);
    column->addWidget(m_board);
    // The stretch takes up spare height, so the cards stay at the top of a tall window.
    column->addStretch(1);
}

// Puts the spinner, the empty note, the cards and the clear button into one column; refreshHistory
// decides which of them are visible.
void SpeedTestScreen::buildHistoryPage()
{
    const Theme &theme = Theme::current();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *scroll = scrolled(content);
    scroll->setObjectName(QStringLiteral("speed_test_history_page"));
    m_pages->addWidget(scroll);
    column->setContentsMargins(theme.spacing.lg, 0, theme.spacing.lg, theme.spacing.xxl);
    column->setSpacing(theme.spacing.md);
    m_historySpinner->setObjectName(QStringLiteral("speed_test_history_spinner"));
    column->addWidget(m_historySpinner, 0, Qt::AlignHCenter);
    m_noHistory->setObjectName(QStringLiteral("speed_test_no_history"));
    m_noHistory->setWordWrap(true);
    m_noHistory->setAlignment(Qt::AlignCenter);
    column->addSpacing(theme.spacing.xl);
    column->addWidget(m_noHistory);
    m_historyList->setContentsMargins(0, 0, 0, 0);
    m_historyList->setSpacing(theme.spacing.md);
    // The nested layout holds the place for cards added later, so they land above the clear button
    // however many there are.
    column->addLayout(m_historyList);
    m_clear->setObjectName(QStringLiteral("speed_test_clear_history"));
    m_clear->setIconName(QStringLiteral("delete"));
    column->addWidget(m_clear, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Sets the texts that depend on the language alone and leaves those that also depend on the state
// to refresh. It runs once from the constructor and again at each language change.
void SpeedTestScreen::retranslate()
{
    const auto texts = AppLocalizations::current();
    m_appBar->setTitle(texts->speedTest());
    m_appBar->setBackLabel(texts->wizardBack());
    // The labels are set before the measuring below, which reads the texts back from the segments.
    m_tabs->setLabels({texts->speedTestRun(), texts->speedTestHistory()});
    // Room for the check mark on either tab: a segment measures it only once chosen.
    // The segments share the width equally, so each gets room for the widest.
    int widest = 0;
    for (int i = 0; i < m_tabs->count(); ++i)
        widest = std::max(widest, m_tabs->segment(i)->fontMetrics().horizontalAdvance(
                                      m_tabs->segment(i)->text()));
    // If the widest label takes 60 pixels, each of the two segments needs 60 + 64 = 124, which
    // makes a minimum width of 248.
    m_tabs->setMinimumWidth(m_tabs->count() * (widest + kSegmentCheckRoom));
    m_all->setText(texts->speedTestRunAll());
    m_all->setAccessibleName(texts->speedTestRunAll());
    m_notConnected->setText(texts->speedTestNotConnected());
    m_boardHeading->setText(texts->speedTestLeaderboard());
    m_noHistory->setText(texts->speedTestNoHistory());
    m_clear->setText(texts->speedTestClearHistory());
    m_clear->setAccessibleName(texts->speedTestClearHistory());
    // The phase, the figure and the start button's label also carry translated text, so they are
    // written again in the new language.
    refresh();
}

// Called for any change of the state or the tunnel without being told what changed, so it sets
// each widget in both directions: whatever one call shows or enables, a later one can hide or
// disable.
void SpeedTestScreen::refresh()
{
    const auto texts = AppLocalizations::current();
    const SpeedTestScreenState &s = *m_state;
    const bool running = s.running();
    m_serverRow->setVisible(!s.serverLabel().isEmpty());
    m_server->setText(s.serverLabel());
    // The badge counts servers within a series, so a single test, with length 1, does not show it.
    m_badgeBox->setVisible(running && s.length() > 1);
    m_badge->setText(QString::number(s.position()) + u'/' + QString::number(s.length()));
    // During a run this is the live rate, afterwards the download speed of the last result. With
    // no run and no results it stays empty, and the rules choose the text for that.
    std::optional<double> figure;
    if (running)
        figure = s.rate();
    else if (!s.results().isEmpty())
        figure = s.results().last().sample.downloadMbps;
    m_figure->setText(SpeedTestScreenRules::rate(figure, *texts));
    m_phase->setText(phaseText(*texts, s.phase()));
    // Outside a run the bar goes back to empty rather than staying where the last test left it.
    m_bar->setFraction(running ? s._globalProgress() : 0);
    m_chips->setStates(SpeedTestScreenRules::chips(running, s.phase()));
    m_start->setText(running ? texts->speedTestStop() : texts->speedTestStart());
    m_start->setAccessibleName(m_start->text());
    m_start->setIconName(running ? QStringLiteral("close") : QStringLiteral("flash"));
    const bool connected = m_tunnel.state() == TunnelState::connected;
    // During a run this button means stop, so it must stay usable even if the tunnel drops;
    // starting needs a connected tunnel.
    m_start->setEnabled(running || connected);
    m_all->setEnabled(s.canRunAll());
    m_notConnected->setVisible(!connected);
    refreshLeaderboard();
    refreshHistory();
}

// Rows are kept and filled again rather than rebuilt: missing ones are added, surplus ones hidden.
// After three results there are three rows and two dividers; if one result is left, the last two
// rows and both dividers are hidden.
void SpeedTestScreen::refreshLeaderboard()
{
    const QList<SpeedTestResult> ranked = SpeedTestScreenRules::leaderboard(m_state->results());
    while (m_boardRows.size() < ranked.size()) {
        // The first row gets no divider. There is thus one divider fewer than rows, and the one
        // above row i has index i - 1, which the loop below relies on.
        if (!m_boardRows.isEmpty()) {
            auto *divider = new Divider;
            m_board->body()->addWidget(divider);
            m_boardDividers.append(divider);
        }
        auto *row = new LeaderboardRow;
        m_board->body()->addWidget(row);
        m_boardRows.append(row);
    }
    // Goes over the whole pool and not just the ranked results, because rows left from a longer
    // list must be hidden.
    for (qsizetype i = 0; i < m_boardRows.size(); ++i) {
        const bool used = i < ranked.size();
        if (used)
            m_boardRows.at(i)->setResult(int(i) + 1, ranked.at(i));
        m_boardRows.at(i)->setVisible(used);
        if (i > 0)
            m_boardDividers.at(i - 1)->setVisible(used);
    }
    // Kept for leaderboard(), which has to leave out the hidden rows at the end of the pool.
    m_boardShown = int(ranked.size());
    m_boardHeading->setVisible(!ranked.isEmpty());
    m_board->setVisible(!ranked.isEmpty());
}

// Shows one of three things: the spinner while loading, the note when loading is over and nothing
// was found, or the cards. The cards form a pool that grows and is never shortened.
void SpeedTestScreen::refreshHistory()
{
    const SpeedTestScreenState &s = *m_state;
    const QList<SpeedTestResult> &history = s.history();
    m_historySpinner->setVisible(s.historyLoading());
    m_noHistory->setVisible(!s.historyLoading() && history.isEmpty());
    while (m_historyCards.size() < history.size()) {
        auto *card = new HistoryCard;
        m_historyList->addWidget(card);
        m_historyCards.append(card);
    }
    for (qsizetype i = 0; i < m_historyCards.size(); ++i) {
        // While loading, the cards stay hidden even if the history already has entries, so they
        // never stand beside the spinner.
        const bool used = !s.historyLoading() && i < history.size();
        if (used)
            m_historyCards.at(i)->setResult(history.at(i));
        m_historyCards.at(i)->setVisible(used);
    }
    // The count is zero during loading, which also hides the clear button until there are cards on
    // view.
    m_historyShown = s.historyLoading() ? 0 : int(history.size());
    m_clear->setVisible(m_historyShown > 0);
}

// Returns a new list holding the first m_boardShown rows in rank order; the rows themselves still
// belong to the screen.
QList<LeaderboardRow *> SpeedTestScreen::leaderboard() const
{
    return m_boardRows.mid(0, m_boardShown);
}

QList<HistoryCard *> SpeedTestScreen::historyCards() const
{
    return m_historyCards.mid(0, m_historyShown);
}

// Without a host for this widget the message is dropped.
void SpeedTestScreen::showSnack(const QString &text)
{
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->showMessage(text);
}

void SpeedTestScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
