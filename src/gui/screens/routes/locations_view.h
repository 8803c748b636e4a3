#pragma once

#include "account/refresh_report.h"
#include "controlplane/records/location_country.h"
#include "routing/latency_probe.h"
#include "routing/location_selection.h"
#include "util/shared_outcome.h"
#include "util/single_flight.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class AppLocalizations;
class AppScope;
class AutoCard;
class CountryCard;
class ExitFilterButton;
class FilledButton;
class Label;
class NothingRespondsCard;
class ProgressIndicator;
class PullToRefresh;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StagedBuild;

// What the locations view runs with besides the scope. Empty members mean the real thing.
struct LocationsViewSeams
{
    LatencyProbe::Tester tester; // the native core's connection test when empty
    LatencyProbeTimings probe;
    // How long "applies on connect" stays on screen.
    std::chrono::milliseconds appliesOnConnect = std::chrono::seconds(2);
};

// Where the traffic leaves the tunnel: Auto, a country or (on plans that allow it) one server.
// Lists the account's locations by best score, probes every server's latency once, shows the
// exit-country filter and refreshes the servers when pulled down. The head of the view fills its
// first frame; the country cards follow from the next turn on, a few a turn (asking for the cards
// adds the rest at once).
class LocationsView final : public QWidget
{
    Q_OBJECT

public:
    // The location list request the view shows.
    struct Load
    {
        enum class Stage
        {
            pending,
            failed,
            done
        };
        Stage stage = Stage::pending;
        QList<LocationCountry> list;
        SharedOutcome<QList<LocationCountry>> outcome;
    };

    explicit LocationsView(AppScope &scope, LocationsViewSeams seams = {},
                           QWidget *parent = nullptr);
    ~LocationsView() override;
    Q_DISABLE_COPY_MOVE(LocationsView)

    // --- state
    Load::Stage loadStage() const { return m_future->stage; }
    const QList<LocationCountry> &countries() const { return m_countries; }
    const QSet<QString> &expanded() const { return m_expanded; }
    bool probeStarted() const { return m_probeStarted; }
    bool probing() const { return m_probing; }
    bool probeDone() const { return m_probeDone; }
    bool refreshing() const { return m_refreshing; }
    bool nothingResponds() const;

    // --- parts
    NothingRespondsCard *nothingCard() const { return m_nothing; }
    ExitFilterButton *filterButton() const { return m_filter; }
    AutoCard *autoCard() const { return m_auto; }
    Label *hint() const { return m_hint; }
    QList<CountryCard *> cards() const;
    QScrollArea *scroll() const { return m_scroll; }
    PullToRefresh *pull() const { return m_pull; }
    ProgressIndicator *pullIndicator() const { return m_pulling; }

    // --- actions
    QCoro::Task<void> _apply(LocationSelection selection, QString label,
                             std::optional<QString> pinServer);
    QCoro::Task<void> _probeLatencies();
    QCoro::Task<void> _pullToRefresh();
    void _reload();
    void toggle(const QString &code);
    QCoro::Task<void> openFilter();

    // The message of a refresh's outcome.
    static QString refreshMessage(const RefreshReport &report, const AppLocalizations &texts);

signals:
    // The view shows new state (after every rebuild).
    void rebuilt();

protected:
    void changeEvent(QEvent *event) override;

private:
    void startLoad(bool force);
    QCoro::Task<void> runLoad(std::shared_ptr<Load> load, bool force);
    QCoro::Task<void> _runProbe();
    void rebuild();
    void scheduleRebuild();
    void scheduleLatencies();
    void rebuildCards(const QList<LocationCountry> &shown);
    // The cards still to come: a batch on the next turn.
    void addCardsLater();
    void retranslate();
    void showMessage(const QString &text, std::optional<std::chrono::milliseconds> duration);
    void pickCountry(const LocationCountry &country);
    void pickServer(const QString &code, const LocationCity &city, const LocationServer &server);

    AppScope &m_scope;
    LocationsViewSeams m_seams;
    std::shared_ptr<Load> m_future;
    QSet<QString> m_expanded;
    QList<LocationCountry> m_countries;
    // The shown list in display order, and the load it was sorted for.
    QList<LocationCountry> m_ordered;
    const Load *m_orderedFor = nullptr;
    bool m_probeStarted = false;
    bool m_probing = false;
    bool m_probeDone = false;
    bool m_refreshing = false;
    bool m_rebuildPending = false;
    bool m_latenciesPending = false;
    // No card is built in the turn the view is, and only a batch a turn after it.
    bool m_cardsPaused = true;
    bool m_allCards = false;
    QPointer<StagedBuild> m_moreCards;
    SingleFlight<void> m_probe;
    // The load whose list the running or last probe measures.
    std::shared_ptr<Load> m_probedLoad;

    QScrollArea *m_scroll;
    PullToRefresh *m_pull;
    ProgressIndicator *m_pulling;
    NothingRespondsCard *m_nothing;
    ExitFilterButton *m_filter;
    AutoCard *m_auto;
    Label *m_hint;
    QStackedWidget *m_area;
    ProgressIndicator *m_progress;
    Label *m_failed;
    FilledButton *m_retry;
    Label *m_empty;
    QWidget *m_cardBox;
    QVBoxLayout *m_cardColumn;
    QList<CountryCard *> m_cards;
};
