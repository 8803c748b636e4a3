#pragma once

#include "stats/stats_bundle.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AccountProvider;

// The usage screen's state: the chosen period and the load on show. Each period change and
// each refresh starts a new load; only the newest one is shown, an earlier one that ends later
// is dropped. A load that could not be made (signed out, a failed request) is a failure, not
// an empty report.
class StatsScreenState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatsScreenState)

public:
    enum class Phase
    {
        loading,
        shown,
        failed
    };
    // The bundle of a period, or none when it could not be fetched.
    using Loader = std::function<QCoro::Task<std::optional<StatsBundle>>(QString period)>;

    static const QStringList &periods();

    explicit StatsScreenState(Loader loader, QObject *parent = nullptr);
    // Loads from the account holder: the report, then the per-server list.
    static Loader accountLoader(AccountProvider &account);

    const QString &_period() const { return m_period; }
    Phase phase() const { return m_phase; }
    const StatsBundle &bundle() const { return m_bundle; }
    // How many loads were started.
    quint64 loadsStarted() const { return m_generation; }

    // Starts the first load (of "7d").
    void start();
    // A new period: a new load, unless it is the shown one.
    void _setPeriod(const QString &period);
    // The same period loaded again; completes when that load has ended (or was overtaken).
    QCoro::Task<void> _refresh();

signals:
    void changed();

private:
    QCoro::Task<void> _load();

    Loader m_loader;
    QString m_period = QStringLiteral("7d");
    Phase m_phase = Phase::loading;
    StatsBundle m_bundle;
    quint64 m_generation = 0;
};
