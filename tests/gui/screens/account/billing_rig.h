#pragma once

#include "../support/support_rig.h"

#include "support/recording_link_opener.h"

#include "sim_state.h"

#include <QClipboard>
#include <QGuiApplication>

// The application's holders over the simulated control plane and a window with a navigator and
// a snack bar, for the invitation, statistics and subscription pages. Addresses the scope opens
// are recorded, never handed to a browser; the simulator hands out https links.
struct BillingRig : SupportRig
{
    static QString linkBase() { return QStringLiteral("https://sim.tavrin.test"); }

    // `builtInServer`: the built-in control-plane address, the simulator's when empty.
    explicit BillingRig(const QString &builtInServer = {})
    {
        sim.state().settings().linkBase = linkBase();
        AppScopeSeams s = seams();
        s.links = &links;
        if (!builtInServer.isEmpty())
            s.account.defaultServerUrl = builtInServer;
        holder = std::make_unique<AppScope>(prefs, secrets, s);
        QGuiApplication::clipboard()->clear();
    }
    ~BillingRig()
    {
        navigator->popToRoot();
        drain();
    }
    Q_DISABLE_COPY_MOVE(BillingRig)

    // Signed in by e-mail to an account of `plan`, on trial for `trialLeft` when given, with
    // the journal cleared afterwards.
    AccountProvider &signIn(const QString &plan = QStringLiteral("pro"),
                            std::optional<std::chrono::seconds> trialLeft = std::nullopt)
    {
        accountId = sim.addEmailAccount(email(), password(), plan);
        if (trialLeft)
            account()->trialEndsAt = sim.state().now().addSecs(trialLeft->count());
        AccountProvider &provider = loadedAccount();
        if (!awaitTask(provider.login(email(), QStringLiteral("en"), password())))
            qWarning("sign-in failed");
        if (!QTest::qWaitFor([&provider] { return provider.me().has_value(); }, 5000))
            qWarning("the account record did not arrive");
        drain();
        sim.clearJournal();
        return provider;
    }

    SimAccount *account() { return sim.state().account(accountId); }

    // A subscription of the signed-in account ending `endIn` from now.
    SimSubscription &addSubscription(const QString &status, std::chrono::seconds endIn,
                                     bool cancelled = false, const QString &plan = u"pro"_qs)
    {
        SimSubscription sub;
        sub.id = QStringLiteral("sub_") + QString::number(account()->subscriptions.size() + 1);
        sub.planCode = plan;
        sub.status = status;
        sub.provider = QStringLiteral("card");
        sub.startAt = clock.now().addDays(-20);
        sub.endAt = clock.now().addSecs(endIn.count());
        sub.autoRenew = !cancelled;
        sub.cycleMonths = 12;
        if (cancelled)
            sub.cancelledAt = clock.now().addDays(-1);
        account()->subscriptions.append(sub);
        return account()->subscriptions.last();
    }

    SimPayment &addPayment(qint64 cents, const QString &currency, const QString &status,
                           int daysAgo = 3)
    {
        SimPayment p;
        p.id = QStringLiteral("pay_") + QString::number(account()->payments.size() + 1);
        p.provider = QStringLiteral("card");
        p.amountCents = cents;
        p.currency = currency;
        p.status = status;
        p.createdAt = clock.now().addDays(-daysAgo);
        account()->payments.append(p);
        return account()->payments.last();
    }

    // Another account that signed up with the signed-in account's code.
    SimAccount &addInvitee(const QString &email, bool paid, int daysAgo = 5)
    {
        SimAccount &other = sim.state().createAccount();
        other.email = email;
        other.referredBy = accountId;
        other.createdAt = clock.now().addDays(-daysAgo);
        if (paid) {
            SimPayment p;
            p.id = QStringLiteral("pay_") + email;
            p.amountCents = 499;
            p.currency = QStringLiteral("EUR");
            p.status = QStringLiteral("succeeded");
            p.createdAt = clock.now();
            other.payments.append(p);
        }
        return other;
    }

    // The next answers of `method` `path` are `status` with `body`.
    void answer(const QByteArray &method, const QString &path, int status,
                const QByteArray &body = {}, int times = -1)
    {
        SimFault f;
        f.kind = SimFault::Kind::Status;
        f.method = method;
        f.path = path;
        f.status = status;
        f.body = body;
        f.times = times;
        sim.addFault(f);
    }

    // The next answer of `path` is held for `ms`.
    void hold(const QString &path, int ms)
    {
        SimFault f;
        f.kind = SimFault::Kind::SlowHead;
        f.path = path;
        f.times = 1;
        f.delayMs = ms;
        sim.addFault(f);
    }

    RecordingLinkOpener links;
};
