/*
 * Moves the usage screen between loading, shown and failed, fetching through an injected loader.
 * The first start, a period change and a refresh all go through _load, which numbers each load so
 * that only the newest may store its outcome. The account loader makes two requests in turn and
 * yields nothing if either gives none, so a report is not shown without its server list.
 */
#include "stats/stats_screen_state.h"

#include "account/account_provider.h"
#include "controlplane/account_service.h"
#include "util/async.h"

#include <QPointer>

const QStringList &StatsScreenState::periods()
{
    static const QStringList all{QStringLiteral("1d"), QStringLiteral("7d"), QStringLiteral("30d"),
                                 QStringLiteral("90d")};
    return all;
}

StatsScreenState::StatsScreenState(Loader loader, QObject *parent)
    : QObject(parent)
    , m_loader(std::move(loader))
{
}

namespace {
// Free functions: a capturing coroutine lambda would meet the g++ 12 fault.
QCoro::Task<std::optional<StatsBundle>> loadFromAccount(QPointer<AccountProvider> account,
                                                        QString period)
{
    if (!account || !account->session())
        co_return std::nullopt;
    const auto report = [account, period](QString token) -> QCoro::Task<UsageReport> {
        // Looked up when the call is made, because the account holder may have gone by then.
        AccountService *service = account ? account->service() : nullptr;
        if (!service)
            throw std::runtime_error("no control-plane client");
        return service->getUsage(std::move(token), period);
    };
    auto reportCall = account->quietlyWithAccessToken(report);
    std::optional<UsageReport> served = co_await std::move(reportCall);
    // The holder may also have gone during the wait, and the next request dereferences it.
    if (!served || !account)
        co_return std::nullopt;
    const auto nodes = [account, period](QString token) -> QCoro::Task<QList<UsageByNode>> {
        AccountService *service = account ? account->service() : nullptr;
        if (!service)
            throw std::runtime_error("no control-plane client");
        return service->getUsageByNode(std::move(token), period);
    };
    auto nodesCall = account->quietlyWithAccessToken(nodes);
    std::optional<QList<UsageByNode>> perNode = co_await std::move(nodesCall);
    if (!perNode)
        co_return std::nullopt;
    co_return StatsBundle{*served, *perNode};
}
} // namespace

StatsScreenState::Loader StatsScreenState::accountLoader(AccountProvider &account)
{
    // The returned loader can outlive the account; the guarded pointer then makes a load yield
    // nothing.
    QPointer<AccountProvider> holder(&account);
    return [holder](QString period) {
        return loadFromAccount(holder, std::move(period));
    };
}

void StatsScreenState::start()
{
    startDetached(_load(), QStringLiteral("usage load"));
}

void StatsScreenState::_setPeriod(const QString &period)
{
    // Choosing the same period again does nothing, even after a failure; _refresh is the way to
    // retry.
    if (period == m_period)
        return;
    m_period = period;
    startDetached(_load(), QStringLiteral("usage load"));
}

QCoro::Task<void> StatsScreenState::_refresh()
{
    return _load();
}

QCoro::Task<void> StatsScreenState::_load()
{
    // This object may be destroyed during the wait, so members are reached only through this
    // pointer afterwards.
    QPointer<StatsScreenState> self(this);
    // If load 1 is still waiting when load 2 starts, load 1 later finds 2 in the counter and
    // leaves the state alone.
    const quint64 generation = ++m_generation;
    m_phase = Phase::loading;
    emit changed();
    std::optional<StatsBundle> loaded;
    try {
        auto loading = m_loader(m_period);
        loaded = co_await std::move(loading);
    } catch (...) {
        loaded.reset();
    }
    // A newer load has started meanwhile: this one's answer is no longer wanted.
    if (!self || generation != self->m_generation)
        co_return;
    if (loaded) {
        self->m_bundle = std::move(*loaded);
        self->m_phase = Phase::shown;
    } else {
        // The earlier bundle stays in place, so readers must check the phase first.
        self->m_phase = Phase::failed;
    }
    emit self->changed();
}
