#pragma once

#include "../support/support_rig.h"

#include "account/account_config_binder_state.h"
#include "screens/routes/locations_view.h"
#include "sim_state.h"

#include <QJsonArray>
#include <QJsonObject>

// The holders over the simulated control plane and the stand-in core, signed in, and a window
// with a navigator and a snack bar for the routes screens.
struct RoutesRig : SupportRig
{
    RoutesRig() = default;
    ~RoutesRig()
    {
        core.release(QStringLiteral("TavrinTestConnection"));
        if (binder)
            binder->dispose();
        binder.reset();
    }
    Q_DISABLE_COPY_MOVE(RoutesRig)

    // Signed in by e-mail to an account of `plan`, with its record, the journal cleared.
    AccountProvider &signIn(const QString &plan = QStringLiteral("pro"))
    {
        accountId = sim.addEmailAccount(email(), password(), plan);
        AccountProvider &provider = loadedAccount();
        if (!awaitTask(provider.login(email(), QStringLiteral("en"), password())))
            qWarning("sign-in failed");
        if (!QTest::qWaitFor([&provider] { return provider.me().has_value(); }, 5000))
            qWarning("the account record did not arrive");
        drain();
        sim.clearJournal();
        return provider;
    }

    // The locations view on a page of its own, once its list has loaded.
    LocationsView *openLocations(LocationsViewSeams seams = {})
    {
        auto *view = push(new LocationsView(scope(), std::move(seams)));
        if (!QTest::qWaitFor(
                [view] { return view->loadStage() != LocationsView::Load::Stage::pending; }, 5000))
            qWarning("the locations did not load");
        return view;
    }

    // Connected with the account's configuration, as the main screen's binder hands it over.
    bool connectTunnel()
    {
        TunnelProvider &tunnel = scope().tunnel();
        binder = std::make_unique<AccountConfigBinderState>(
            scope().account(), tunnel, &lifecycle, latency, AccountConfigBinderTimings{}, clock);
        binder->initState();
        binder->didChangeDependencies();
        if (!QTest::qWaitFor([&] { return tunnel.activeConfig().has_value(); }, 5000))
            return false;
        awaitTask(tunnel.connect());
        return tunnel.state() == TunnelState::connected;
    }

    // The names of the core's exports called so far, in order.
    QStringList coreCalls()
    {
        QStringList out;
        for (const QJsonValue &call : core.journal())
            out.append(call.toObject().value(QStringLiteral("export")).toString());
        return out;
    }

    std::unique_ptr<AccountConfigBinderState> binder;
};
