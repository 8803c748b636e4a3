/*
 * Shows the phase of a usage load as one of three stacked pages: a spinner, an error with a retry,
 * or the cards. The period buttons, the reload button, the retry and a pull on the list all go to
 * StatsScreenState. Its changed signal leads back to refresh(), which picks the page and hands the
 * loaded bundle to the cards. Texts are set apart in retranslate(), so a change of language needs
 * no new load.
 */
#include "screens/stats/stats_screen.h"

#include "l10n/app_localizations.h"
#include "screens/stats/by_node_card.h"
#include "screens/stats/quota_card.h"
#include "screens/stats/sparkline_card.h"
#include "screens/support/centered_state.h"
#include "screens/support/pull_to_refresh.h"
#include "stats/stats_screen_state.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/icon_button.h"
#include "widgets/outlined_button.h"
#include "widgets/progress_indicator.h"
#include "widgets/segmented_button.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// A list of cards reads best at the width of a column, also in a wide window.
constexpr int kColumnWidth = 640;

// The order must match StatsScreenState::periods(), because the index of a segment is the only
// link between its label and the period that gets loaded.
QStringList periodLabels(const AppLocalizations &texts)
{
    return {texts.statsPeriod1d(), texts.statsPeriod7d(), texts.statsPeriod30d(),
            texts.statsPeriod90d()};
}
} // namespace

StatsScreen::StatsScreen(AccountProvider &account, QWidget *parent)
    : StatsScreen(new StatsScreenState(StatsScreenState::accountLoader(account)), parent)
{
}

// The order of the steps matters: build() comes before the connections, so the setup does not
// count as the user's input, and the load starts only once everything is connected and labelled.
StatsScreen::StatsScreen(StatsScreenState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_appBar(new AppBar(QString()))
    , m_reload(new IconButton(QStringLiteral("refresh"), QString()))
    , m_periods(new SegmentedButton(periodLabels(*AppLocalizations::current())))
    , m_body(new QStackedWidget)
    , m_spinner(new ProgressIndicator)
    , m_failed(new QWidget)
    , m_error(new CenteredState)
    , m_retry(new OutlinedButton)
    , m_scroll(new QScrollArea)
    , m_quota(new QuotaCard)
    , m_sparkline(new SparklineCard)
    , m_byNode(new ByNodeCard)
{
    // The screen takes ownership of the state, also of one passed in by the caller, so the caller
    // must not delete it as well.
    m_state->setParent(this);
    build();
    connect(m_state, &StatsScreenState::changed, this, &StatsScreen::refresh);
    // value() gives a default period for an index outside the list, where at() would assert.
    connect(m_periods, &SegmentedButton::selectionChanged, this,
            [this](int index) { m_state->_setPeriod(StatsScreenState::periods().value(index)); });
    const auto reload = [this] {
        // Nothing here waits for the refresh: the click returns at once, and the screen redraws
        // when the state signals a change.
        startDetached(m_state->_refresh(), QStringLiteral("usage refresh"));
    };
    connect(m_reload, &QAbstractButton::clicked, this, reload);
    connect(m_retry, &QAbstractButton::clicked, this, reload);
    auto *pull = new PullToRefresh(m_scroll);
    connect(pull, &PullToRefresh::pulled, this, reload);
    retranslate();
    // Started after the connections, so that a change signalled during the start is not missed.
    // The refresh() that follows shows the current phase even when no signal came.
    m_state->start();
    refresh();
}

void StatsScreen::build()
{
    const Theme &theme = Theme::current();
    setObjectName(QStringLiteral("stats_screen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_reload->setObjectName(QStringLiteral("stats_reload"));
    m_appBar->addAction(m_reload);
    outer->addWidget(m_appBar);

    // Each part is placed before it is filled, so that each control is styled once.
    auto *band = new QWidget;
    outer->addWidget(band);
    outer->addWidget(m_body, 1);
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(theme.spacing.lg, 0, theme.spacing.lg, theme.spacing.md);
    m_periods->setObjectName(QStringLiteral("stats_period"));
    // selectionChanged is not connected yet, so selecting the initial period here cannot be taken
    // for a choice and set the period again.
    m_periods->setSelectedIndex(int(StatsScreenState::periods().indexOf(m_state->_period())));
    bandRow->addWidget(m_periods, 0, Qt::AlignHCenter);

    m_body->setObjectName(QStringLiteral("stats_body"));
    auto *loading = new QWidget;
    // refresh() selects the pages by number, so the order in which they are added is fixed: 0 is
    // loading, 1 is failed, 2 is the cards. A new page belongs at the end, or the numbers there
    // must change too.
    m_body->addWidget(loading);
    loading->setObjectName(QStringLiteral("stats_loading"));
    auto *loadingColumn = new QVBoxLayout(loading);
    m_spinner->setObjectName(QStringLiteral("stats_spinner"));
    loadingColumn->addWidget(m_spinner, 0, Qt::AlignCenter);

    m_body->addWidget(m_failed);
    m_failed->setObjectName(QStringLiteral("stats_failed"));
    auto *failedColumn = new QVBoxLayout(m_failed);
    failedColumn->setContentsMargins(theme.spacing.lg, 0, theme.spacing.lg, theme.spacing.lg);
    m_error->setObjectName(QStringLiteral("stats_error"));
    failedColumn->addWidget(m_error);
    m_retry->setObjectName(QStringLiteral("stats_retry"));
    failedColumn->addSpacing(theme.spacing.lg);
    failedColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);

    m_body->addWidget(m_scroll);
    m_scroll->setObjectName(QStringLiteral("stats_scroll"));
    // The scroll area itself is no stop for Tab, so the focus moves between the controls only.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *canvas = new QWidget;
    m_scroll->setWidget(canvas);
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *list = new QWidget;
    list->setMaximumWidth(kColumnWidth);
    centre->addStretch(1);
    // The large stretch gives the list nearly the whole width until it reaches its maximum; after
    // that the two outer stretches share the rest. A canvas of 1000 px leaves 360 px beside the
    // 640 px column, 180 on each side.
    centre->addWidget(list, 1000);
    centre->addStretch(1);
    auto *cards = new QVBoxLayout(list);
    cards->setContentsMargins(theme.spacing.lg, 0, theme.spacing.lg, theme.spacing.xxl);
    cards->setSpacing(theme.spacing.lg);
    cards->addWidget(m_quota);
    cards->addWidget(m_sparkline);
    cards->addWidget(m_byNode);
    cards->addStretch(1);
    // Focus given to the screen lands on the segment of the period selected above, so this has to
    // follow setSelectedIndex().
    setFocusProxy(m_periods->segment(m_periods->selectedIndex()));
}

QWidget *StatsScreen::currentBody() const
{
    return m_body->currentWidget();
}

void StatsScreen::retranslate()
{
    const auto texts = AppLocalizations::current();
    m_appBar->setTitle(texts->statsTitle());
    m_appBar->setBackLabel(texts->wizardBack());
    m_reload->setLabel(texts->logsRefresh());
    m_periods->setLabels(periodLabels(*texts));
    // Icon and tone are the same on each call; CenteredState then changes just the text and keeps
    // the icon it has drawn.
    m_error->set(QStringLiteral("cloud_off"), CenteredState::Tone::error,
                 texts->errUnexpectedError());
    m_retry->setText(texts->retry());
    m_retry->setAccessibleName(texts->retry());
}

// Runs on each change of the state and once at the end of the constructor. It only reads the
// state, so calling it again does no harm.
void StatsScreen::refresh()
{
    switch (m_state->phase()) {
    case StatsScreenState::Phase::loading:
        m_body->setCurrentIndex(0);
        break;
    case StatsScreenState::Phase::failed:
        m_body->setCurrentIndex(1);
        break;
    // The bundle is read in this phase alone. During a reload or after a failure the cards keep
    // their former contents, hidden behind the other page.
    case StatsScreenState::Phase::shown:
        m_quota->setReport(m_state->bundle().report);
        m_sparkline->setReport(m_state->bundle().report);
        m_byNode->setNodes(m_state->bundle().nodes);
        m_body->setCurrentIndex(2);
        break;
    }
}

void StatsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
