// Prepares a signed-in client for the benchmark: signs the simulator's demo account in through the
// account holder into the real stores, and turns on automatic connection, so that the next start
// of the client shows the connect screen and connects by itself.
#include "account/account_provider.h"
#include "lock/lock_provider.h"
#include "platform/keychain_secure_store.h"
#include "platform/settings_preference_store.h"
#include "routing/split_tunnel_provider.h"
#include "tunnel/server_fronts.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<int> seed(QString email, QString password)
{
    SettingsPreferenceStore preferences;
    KeychainSecureStore secrets;
    TunnelProvider tunnel(preferences, secrets);
    co_await tunnel.loadConfig();
    co_await tunnel.setAutoConnect(true);
    AccountProviderSeams seams;
    seams.tunnel = &tunnel;
    AccountProvider account(ServerFronts::list(), preferences, secrets, seams);
    co_await account.load();
    const bool ok = co_await account.login(email, QStringLiteral("en"), password);
    if (!ok)
        std::fprintf(stderr, "sign-in failed: %s\n",
                     qPrintable(account.loginError().value_or(QString())));
    tunnel.dispose();
    co_return ok ? 0 : 1;
}

QCoro::Task<void> run(QString email, QString password)
{
    const int code = co_await seed(std::move(email), std::move(password));
    QCoreApplication::exit(code);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s EMAIL PASSWORD\n", argv[0]);
        return 2;
    }
    QTimer::singleShot(
        0, &app, [&args] { startDetached(run(args.at(1), args.at(2)), QStringLiteral("seed")); });
    return app.exec();
}
