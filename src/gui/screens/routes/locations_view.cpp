/*
 * Shows the exit locations of an account and turns a pick into a stored selection, a server pin
 * and, with the tunnel up, a reconnect. A coroutine or a provider signal changes state, then
 * rebuild() redraws the widgets from the fields and the providers. Each list request is its own
 * Load object, and comparing it with m_future tells a current answer from a superseded one. The
 * latency probe waits on that same Load, so startLoad has to come before _probeLatencies.
 * Coroutines hold a QPointer to the view and test it after a suspension before touching members.
 */
#include "screens/routes/locations_view.h"

#include "account/account_provider.h"
#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "routing/latency_store.h"
#include "routing/location_list_rules.h"
#include "screens/routes/auto_card.h"
#include "screens/routes/country_card.h"
#include "screens/routes/exit_filter_button.h"
#include "screens/routes/exit_filter_sheet.h"
#include "screens/routes/nothing_responds_card.h"
#include "screens/support/pull_to_refresh.h"
#include "theme/theme.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"
#include "widgets/content_box.h"
#include "widgets/filled_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/progress_indicator.h"
#include "widgets/snack_bar_host.h"
#include "widgets/staged_build.h"

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kColumn = 640;
// Cards built in one turn after the first: a screenful.
constexpr qsizetype kCardsPerTurn = 6;

// The values are indexes into m_area, so they must match the order in which the constructor adds
// the pages: loading 0, failed 1, empty 2, cards 3.
enum AreaPage
{
    loadingPage,
    failedPage,
    emptyPage,
    cardsPage
};

// A tunnel that is still connecting counts too, so a pick made at that moment also restarts it
// with the new choice.
bool tunnelBusy(TunnelState state)
{
    return state == TunnelState::connected || state == TunnelState::connecting;
}
} // namespace

LocationsView::LocationsView(AppScope &scope, LocationsViewSeams seams, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_seams(std::move(seams))
    , m_future(std::make_shared<Load>())
    , m_scroll(new QScrollArea)
    , m_pull(nullptr)
    , m_pulling(new ProgressIndicator(24))
    , m_nothing(new NothingRespondsCard)
    , m_filter(new ExitFilterButton)
    , m_auto(new AutoCard)
    , m_hint(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
    , m_area(new QStackedWidget)
    , m_progress(new ProgressIndicator(32))
    , m_failed(new Label({}, Label::Style::bodyMedium, Label::Tone::muted))
    , m_retry(new FilledButton)
    , m_empty(new Label({}, Label::Style::bodyMedium, Label::Tone::muted))
    , m_cardBox(new QWidget)
    , m_cardColumn(new QVBoxLayout(m_cardBox))
{
    setObjectName(QStringLiteral("locations_view"));
    const Spacing &s = Theme::current().spacing;
    m_pulling->setObjectName(QStringLiteral("locations_pull_indicator"));
    m_pulling->hide();
    m_hint->setObjectName(QStringLiteral("locations_hint"));
    m_hint->setWordWrap(true);
    // Room for the overhang of Persian glyphs at the ends of wrapped lines.
    m_hint->setContentsMargins(s.xs, 0, s.xs, 0);
    m_progress->setObjectName(QStringLiteral("locations_progress"));
    m_failed->setObjectName(QStringLiteral("locations_failed"));
    m_failed->setAlignment(Qt::AlignCenter);
    m_failed->setWordWrap(true);
    m_retry->setObjectName(QStringLiteral("locations_retry"));
    m_retry->setIconName(QStringLiteral("refresh"));
    m_empty->setObjectName(QStringLiteral("locations_empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);

    // The scroll area and its column are placed before anything goes in them: a filled tree
    // given a new parent would be styled all over again.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_scroll->setObjectName(QStringLiteral("locations_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    auto *box = new ContentBox(column, kColumn);
    // Height for width lets the height of the content follow its width, which the word-wrapped
    // labels inside need when the window gets narrower.
    QSizePolicy policy = box->sizePolicy();
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    m_scroll->setWidget(box);
    m_pull = new PullToRefresh(m_scroll);
    auto *list = new QVBoxLayout(column);
    list->setContentsMargins(s.lg, s.sm, s.lg, s.xxl);
    list->setSpacing(s.md);
    list->addWidget(m_pulling, 0, Qt::AlignHCenter);
    list->addWidget(m_nothing);
    list->addWidget(m_filter);
    list->addWidget(m_auto);
    list->addWidget(m_hint);
    list->addWidget(m_area);
    list->addStretch(1);
    m_area->setObjectName(QStringLiteral("locations_area"));
    // The stack's pages in the order of AreaPage, each placed before it is filled.
    const auto areaPage = [this, &s] {
        auto *page = new QWidget;
        m_area->addWidget(page);
        auto *pageColumn = new QVBoxLayout(page);
        pageColumn->setContentsMargins(0, s.xl, 0, s.xl);
        return pageColumn;
    };
    areaPage()->addWidget(m_progress, 0, Qt::AlignHCenter);
    QVBoxLayout *failedColumn = areaPage();
    failedColumn->setSpacing(s.md);
    failedColumn->addWidget(m_failed);
    failedColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    areaPage()->addWidget(m_empty);
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(s.sm);
    m_area->addWidget(m_cardBox);

    // The pull gesture and the button of the no-response card share one action; _pullToRefresh
    // ignores a second call while the first runs.
    const auto refresh = [this] {
        startDetached(_pullToRefresh(), QStringLiteral("[locations] refresh"));
    };
    connect(m_pull, &PullToRefresh::pulled, this, refresh);
    connect(m_nothing, &NothingRespondsCard::refreshRequested, this, refresh);
    connect(m_retry, &QPushButton::clicked, this, &LocationsView::_reload);
    connect(m_filter, &QAbstractButton::clicked, this,
            [this] { startDetached(openFilter(), QStringLiteral("[locations] exit filter")); });
    connect(m_auto, &QAbstractButton::clicked, this, [this] {
        const auto texts = AppLocalizations::of(this);
        startDetached(_apply(LocationSelection::automatic(), texts ? texts->auto_() : QString(),
                             std::nullopt),
                      QStringLiteral("[locations] pick"));
    });
    // Selection, plan, filter and tunnel state are read from the providers on each rebuild, so a
    // change signal needs no data of its own.
    connect(&scope.account(), &AccountProvider::changed, this, &LocationsView::rebuild);
    connect(&scope.tunnel(), &TunnelProvider::changed, this, &LocationsView::rebuild);
    orderFocus({m_nothing, m_filter, m_auto, m_area});
    // Focus given to the view as a whole lands on the filter button.
    setFocusProxy(m_filter);

    retranslate();
    // startLoad puts the new Load into m_future, and the probe started next waits for that one. In
    // the other order the probe would wait on the empty Load made in the initialiser list, which
    // nothing ever completes.
    startLoad(false);
    startDetached(_probeLatencies(), QStringLiteral("[locations] probe"));
    addCardsLater();
}

QList<CountryCard *> LocationsView::cards() const
{
    // Whoever asks for the cards gets all of them: those still to come are built now.
    if (m_moreCards) {
        // Building cards changes members although the getter is const. m_allCards lifts the batch
        // limit in rebuildCards for the time of the loop, so a finished stage does not ask for
        // another batch.
        auto *self = const_cast<LocationsView *>(this);
        self->m_allCards = true;
        // The loop holds its own pointer because the stage's callback clears m_moreCards while
        // finish() is still running.
        while (QPointer<StagedBuild> more = m_moreCards)
            more->finish();
        self->m_allCards = false;
    }
    return m_cards;
}

void LocationsView::addCardsLater()
{
    // One pending stage is enough: however many rebuilds ask for more cards in a turn, a single
    // batch follows.
    if (m_moreCards)
        return;
    m_moreCards = StagedBuild::once({[this] {
                                        // A batch that leaves some out asks for the next one.
                                        m_moreCards = nullptr;
                                        // The pause ends with the first stage, so rebuilds before
                                        // it add no cards and rebuilds from here on may add up to
                                        // kCardsPerTurn each.
                                        m_cardsPaused = false;
                                        rebuild();
                                    }},
                                    this);
}

LocationsView::~LocationsView() = default;

// Replacing m_future makes any earlier request stale: its runLoad still completes its own Load but
// no longer touches the view. The rebuild before the request starts shows the loading page at
// once.
void LocationsView::startLoad(bool force)
{
    auto load = std::make_shared<Load>();
    m_future = load;
    rebuild();
    startDetached(runLoad(load, force), QStringLiteral("[locations] load"));
}

// Fetches the list into `load`, which the coroutine shares by ownership, so the result can be
// stored even if the view has been destroyed meanwhile. A failure is kept in the Load as well and
// is not rethrown.
QCoro::Task<void> LocationsView::runLoad(std::shared_ptr<Load> load, bool force)
{
    QPointer<LocationsView> self(this);
    AccountProvider &account = m_scope.account();
    try {
        QCoro::Task<QList<LocationCountry>> fetching = account.ensureLocations(force);
        QList<LocationCountry> list = co_await std::move(fetching);
        // List and stage are filled before the outcome is set, so whoever waits on the outcome
        // finds the Load complete.
        load->list = list;
        load->stage = Load::Stage::done;
        load->outcome.setValue(std::move(list));
    } catch (...) {
        load->stage = Load::Stage::failed;
        load->outcome.setError(std::current_exception());
    }
    // Ends here when the view is gone or a newer load has taken over; a late answer must not
    // replace the newer state.
    if (!self || self->m_future != load)
        co_return;
    if (load->stage == Load::Stage::done) {
        QList<LocationCountry> ordered = LocationListRules::displayOrder(load->list);
        // A list with other countries replaces the old one even at the same length, so the
        // filter and the no-response rule never work on stale countries.
        if (!LocationListRules::sameList(ordered, m_countries)) {
            // m_countries changes on the next turn, followed by a rebuild of its own; the rebuild
            // below still works with the previous countries. The view is the timer's context, so
            // the callback is dropped if the view is destroyed first.
            QTimer::singleShot(0, this, [this, ordered = std::move(ordered)] {
                m_countries = ordered;
                rebuild();
            });
        }
    }
    rebuild();
}

// Gives the rule the known countries, both probe flags and a lookup that counts a server as
// responding once the store has a latency for it.
bool LocationsView::nothingResponds() const
{
    const LatencyStore &store = m_scope.latencies();
    return LocationListRules::nothingResponds(
        m_countries, m_probeDone, m_probing,
        [&store](const QString &id) { return store.latencyFor(id).has_value(); });
}

void LocationsView::scheduleLatencies()
{
    // A measurement changes only the pings of open countries: no relayout of the list.
    if (m_latenciesPending)
        return;
    // Results arriving in the same turn share one pass over the cards. The flag drops before the
    // pass, so a later result can schedule the next one.
    m_latenciesPending = true;
    QTimer::singleShot(0, this, [this] {
        m_latenciesPending = false;
        const LatencyStore &store = m_scope.latencies();
        const CountryCard::LatencyOf latencyOf = [&store](const QString &id) {
            return store.latencyFor(id);
        };
        for (CountryCard *card : std::as_const(m_cards))
            card->refreshLatencies(latencyOf);
    });
}

void LocationsView::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

// Brings every part of the view in line with the current state and can be called at any time, also
// repeatedly. It picks the page from the stage of m_future, and an empty list gets its own page
// instead of an empty column of cards.
void LocationsView::rebuild()
{
    m_rebuildPending = false;
    AccountProvider &account = m_scope.account();
    TunnelProvider &tunnel = m_scope.tunnel();
    // Missing latencies prove nothing while the tunnel blocks the probes, so the warning is held
    // back then.
    m_nothing->setVisible(nothingResponds() && !tunnel.latencyProbesBlocked());
    // Busy lasts through the probe too: after a refresh the servers still have to be measured
    // before the card can go or stay.
    m_nothing->setBusy(m_refreshing || m_probing);
    m_pulling->setVisible(m_refreshing);
    m_pull->setEnabled(!m_refreshing);
    m_filter->setFilter(account.autoRoutingPref());
    m_auto->setSelected(
        LocationListRules::autoSelected(account.locationSelection(), tunnel.pinnedServer()));
    retranslate();
    switch (m_future->stage) {
    case Load::Stage::pending:
        m_area->setCurrentIndex(loadingPage);
        break;
    case Load::Stage::failed:
        m_area->setCurrentIndex(failedPage);
        break;
    case Load::Stage::done:
        if (m_future->list.isEmpty()) {
            m_area->setCurrentIndex(emptyPage);
        } else {
            // Rebuilds also come from tunnel and account signals, so the sorted list is kept for
            // the load it came from instead of being sorted each time.
            if (m_orderedFor != m_future.get()) {
                m_ordered = LocationListRules::displayOrder(m_future->list);
                m_orderedFor = m_future.get();
            }
            rebuildCards(m_ordered);
            m_area->setCurrentIndex(cardsPage);
        }
        break;
    }
    emit rebuilt();
}

// Fits the row of cards to `shown` by adding at the end, deleting from the end and then giving
// each remaining card the country at its index. Cards are reused, so one card may show different
// countries over time.
void LocationsView::rebuildCards(const QList<LocationCountry> &shown)
{
    AccountProvider &account = m_scope.account();
    const LatencyStore &store = m_scope.latencies();
    const bool mayPick = LocationListRules::mayPickServers(account.me());
    const LocationSelection &selection = account.locationSelection();
    const AutoRoutingPref &filter = account.autoRoutingPref();
    const CountryCard::LatencyOf latencyOf = [&store](const QString &id) {
        return store.latencyFor(id);
    };
    bool added = false;
    // A batch a turn, none in the view's first turn.
    qsizetype wanted = shown.size();
    // With 14 countries and no cards yet, a paused call wants 0, and the calls after the pause
    // want 6, 12 and then 14. Each call that falls short schedules the next.
    if (!m_allCards)
        wanted = std::min(wanted, m_cards.size() + (m_cardsPaused ? 0 : kCardsPerTurn));
    if (wanted < shown.size())
        addCardsLater();
    while (m_cards.size() < wanted) {
        auto *card = new CountryCard;
        // The handlers ask the card for its country when the signal comes; a country captured here
        // would be wrong once the card is reused.
        connect(card, &CountryCard::picked, this, [this, card] { pickCountry(card->country()); });
        connect(card, &CountryCard::toggled, this, [this, card] { toggle(card->country().code); });
        connect(card, &CountryCard::serverPicked, this,
                [this, card](const LocationCity &city, const LocationServer &server) {
                    pickServer(card->country().code, city, server);
                });
        m_cardColumn->addWidget(card);
        m_cards.append(card);
        added = true;
    }
    // After this there are no more cards than countries, which keeps shown.at(i) below within
    // range. While batches are still coming there may be fewer.
    while (m_cards.size() > shown.size())
        delete m_cards.takeLast();
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const LocationCountry &country = shown.at(i);
        m_cards.at(i)->setCountry(
            country,
            LocationListRules::countryCard(country, selection, m_expanded, mayPick, filter),
            latencyOf);
    }
    if (added)
        orderFocus({m_nothing, m_filter, m_auto, m_area});
}

// Open countries are remembered by code, not by card, so they stay open when the list is reloaded
// or sorted differently.
void LocationsView::toggle(const QString &code)
{
    if (m_expanded.contains(code))
        m_expanded.remove(code);
    else
        m_expanded.insert(code);
    rebuild();
}

// Selects a whole country: city and server stay unset, and passing no pin makes _apply clear one
// left by an earlier server pick.
void LocationsView::pickCountry(const LocationCountry &country)
{
    LocationSelection::Fields fields;
    fields.country = country.code;
    startDetached(_apply(LocationSelection(fields), country.code, std::nullopt),
                  QStringLiteral("[locations] pick"));
}

// The selection stores the server's id, while the tunnel is pinned to its host.
void LocationsView::pickServer(const QString &code, const LocationCity &city,
                               const LocationServer &server)
{
    LocationSelection::Fields fields;
    fields.country = code;
    fields.city = city.name;
    fields.server = server.id;
    startDetached(
        _apply(LocationSelection(fields), LocationListRules::serverPickLabel(server), server.host),
        QStringLiteral("[locations] pick"));
}

// Stores the selection, sets or clears the pin, then either restarts a busy tunnel or tells the
// user the pick applies on the next connect. Arguments are taken by value because the coroutine
// outlives the call that started it.
QCoro::Task<void> LocationsView::_apply(LocationSelection selection, QString label,
                                        std::optional<QString> pinServer)
{
    QPointer<LocationsView> self(this);
    AccountProvider &account = m_scope.account();
    TunnelProvider &tunnel = m_scope.tunnel();
    try {
        QCoro::Task<void> storing = account.setLocationSelection(std::move(selection));
        co_await std::move(storing);
        if (pinServer) {
            QCoro::Task<void> pinning = tunnel.pinServer(*pinServer);
            co_await std::move(pinning);
        } else {
            // Auto and country picks must drop the old pin, or the tunnel would keep the single
            // server chosen before.
            QCoro::Task<void> unpinning = tunnel.clearServerPin();
            co_await std::move(unpinning);
        }
        // Selection and pin are stored by now; a view that is gone skips only the reconnect and
        // the message.
        if (!self)
            co_return;
        // The state is read after the awaits, so a tunnel that came up while the pick was being
        // stored is restarted as well.
        if (tunnelBusy(tunnel.state())) {
            // The config is refreshed before the disconnect, so a refresh that throws leaves the
            // running tunnel up. From here on only the providers are used, not the view, which may
            // go away during these awaits.
            QCoro::Task<RefreshReport> refreshing = account.refreshConfig();
            co_await std::move(refreshing);
            QCoro::Task<void> stopping = tunnel.disconnect();
            co_await std::move(stopping);
            QCoro::Task<void> starting = tunnel.connect();
            co_await std::move(starting);
            co_return;
        }
        if (const auto texts = AppLocalizations::of(this))
            showMessage(texts->rtAppliesOnConnect(label), m_seams.appliesOnConnect);
    } catch (...) {
        // A pick the holders refused must not look applied.
        logDetachedFailure(QStringLiteral("[locations] pick"),
                           describeException(std::current_exception()));
        if (!self)
            co_return;
        if (const auto texts = AppLocalizations::of(self))
            self->showMessage(texts->hmRefreshFailed(), std::nullopt);
    }
}

QCoro::Task<void> LocationsView::_probeLatencies()
{
    // One probe per list refresh: the flag stays set after the probe ends, until _pullToRefresh
    // clears it.
    if (m_probeStarted)
        co_return;
    m_probeStarted = true;
    m_probing = true;
    rebuild();
    QPointer<LocationsView> self(this);
    std::exception_ptr failure;
    try {
        // A probe still running (a refresh came during it) is joined, not doubled.
        // A refresh that joined it brought a newer list: that one is measured next.
        do {
            // If a refresh swaps load A for B while A is measured, the second caller joins the run
            // for A. Afterwards m_probedLoad is A and m_future is B, so the loop goes round once
            // more for B.
            SingleFlight<void>::Operation operation = [this] {
                return _runProbe();
            };
            QCoro::Task<void> probing = m_probe.run(std::move(operation));
            co_await std::move(probing);
        } while (self && self->m_probedLoad != self->m_future);
    } catch (...) {
        failure = std::current_exception();
    }
    // Of several callers sharing a run, one may get here while another has already started the
    // next; the flags change only when nothing is in flight.
    if (self && !self->m_probe.inFlight()) {
        self->m_probing = false;
        self->m_probeDone = true;
        self->rebuild();
    }
    // Rethrown only after the flags are settled, so a failed probe does not leave the view busy.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> LocationsView::_runProbe()
{
    QPointer<LocationsView> self(this);
    const std::shared_ptr<Load> load = m_future;
    // Recorded before the first suspension, so the loop in _probeLatencies can tell which load
    // this run covered.
    m_probedLoad = load;
    LatencyStore &store = m_scope.latencies();
    QList<LocationCountry> list;
    try {
        const SharedOutcome<QList<LocationCountry>> outcome = load->outcome;
        // Waits for the list if the request is still running.
        list = co_await outcome;
    } catch (...) {
        // A failed load has its own page, so the probe just ends without measuring.
        co_return;
    }
    if (!self)
        co_return;
    QList<LocationServer> servers = LocationListRules::probeTargets(list);
    if (servers.isEmpty())
        co_return;
    // The callback may outlive the view, so it checks first and reports false once the view is
    // gone.
    LatencyProbe::Measured measured = [self] {
        if (!self)
            return false;
        self->scheduleLatencies();
        return true;
    };
    QCoro::Task<void> probing = LatencyProbe::run(std::move(servers), store, m_seams.tester,
                                                  m_seams.probe, std::move(measured));
    co_await std::move(probing);
}

QString LocationsView::refreshMessage(const RefreshReport &report, const AppLocalizations &texts)
{
    switch (report.outcome) {
    case RefreshOutcome::updated:
        return texts.hmRefreshedServers(report.nodes);
    case RefreshOutcome::noPlan:
        return texts.hmRefreshNoPlan();
    case RefreshOutcome::empty:
        return texts.hmRefreshNoNodes();
    case RefreshOutcome::signedOut:
    case RefreshOutcome::authExpired:
        return texts.hmRefreshSignedOut();
    case RefreshOutcome::failed:
        break;
    }
    return texts.hmRefreshFailed();
}

// Refreshes the account's servers, then starts a new load and a new probe. It does not wait for
// those two: m_refreshing drops while they may still run, and m_probing keeps the no-response card
// busy.
QCoro::Task<void> LocationsView::_pullToRefresh()
{
    if (m_refreshing)
        co_return;
    m_refreshing = true;
    rebuild();
    QPointer<LocationsView> self(this);
    AccountProvider &account = m_scope.account();
    std::exception_ptr failure;
    try {
        QCoro::Task<RefreshReport> refreshing = account.refreshNow();
        const RefreshReport report = co_await std::move(refreshing);
        if (!self)
            co_return;
        // Both flags are cleared before the probe is started, otherwise it would return at once.
        // This happens whatever outcome the report holds; only an exception skips it.
        m_probeStarted = false;
        m_probeDone = false;
        startLoad(true);
        startDetached(_probeLatencies(), QStringLiteral("[locations] probe"));
        if (const auto texts = AppLocalizations::of(this)) {
            if (SnackBarHost *host = SnackBarHost::of(this)) {
                host->hideCurrent();
                host->showMessage(refreshMessage(report, *texts));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Lowered on failure too, otherwise the pull gesture would stay disabled.
    if (self) {
        self->m_refreshing = false;
        self->rebuild();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void LocationsView::_reload()
{
    startLoad(true);
}

QCoro::Task<void> LocationsView::openFilter()
{
    QPointer<LocationsView> self(this);
    AccountProvider *account = &m_scope.account();
    // The sheet calls this on every change. The guard drops changes that come after the view is
    // gone; the others are stored without holding up the dialog.
    auto change = [self, account](const AutoRoutingPref &next) {
        if (!self)
            return;
        startDetached(account->setAutoRoutingPref(next), QStringLiteral("[locations] exit filter"));
    };
    QCoro::Task<void> showing =
        showExitFilterSheet(this, m_countries, std::move(change), account->autoRoutingPref());
    co_await std::move(showing);
}

void LocationsView::showMessage(const QString &text,
                                std::optional<std::chrono::milliseconds> duration)
{
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->showMessage(text, duration);
}

// Runs on every rebuild as well as on a language change, because the hint depends on whether the
// plan allows picking servers. Without localizations the old texts stay.
void LocationsView::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    const bool mayPick = LocationListRules::mayPickServers(m_scope.account().me());
    m_hint->setText(mayPick ? texts->rtPickHint() : texts->rtPickHintPro());
    m_failed->setText(texts->rtLoadLocationsFailed());
    m_retry->setText(texts->retry());
    m_empty->setText(texts->rtNoLocations());
    m_progress->setAccessibleName(texts->tabServers());
    m_pulling->setAccessibleName(texts->hmRefreshServers());
}

void LocationsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
