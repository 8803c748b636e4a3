#pragma once

#include "banners/banner_strip.h"
#include "banners/strip_button.h"
#include "control_plane_sim.h"
#include "sim_state.h"
#include "widgets/snack_bar_host.h"

#include "support/app_scope_rig.h"
#include "support/recording_link_opener.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

// A window with a snack bar over the application's holders (the in-process simulator, signed
// in), for one banner at a time. The simulator hands out https links, so that they may open.
struct BannerRig
{
    static QString linkBase() { return QStringLiteral("https://sim.tavrin.test"); }

    BannerRig()
    {
        rig.sim.state().settings().linkBase = linkBase();
        window.resize(420, 400);
        new QVBoxLayout(&window);
        snack = new SnackBarHost(&window);
        messages = std::make_unique<QSignalSpy>(snack, &SnackBarHost::messageShown);
    }

    // Signed in to an account of `plan`, on trial for `trialLeft` when given.
    AccountProvider &signIn(const QString &plan = QStringLiteral("free"),
                            std::optional<std::chrono::seconds> trialLeft = std::nullopt,
                            bool emailVerified = false)
    {
        rig.accountId =
            rig.sim.addEmailAccount(AppScopeRig::email(), AppScopeRig::password(), plan);
        SimAccount *account = rig.sim.state().account(rig.accountId);
        account->emailVerified = emailVerified;
        if (trialLeft)
            account->trialEndsAt = rig.sim.state().now().addSecs(trialLeft->count());
        AccountProvider &provider = rig.loadedAccount();
        awaitTask(
            provider.login(AppScopeRig::email(), QStringLiteral("en"), AppScopeRig::password()));
        if (!QTest::qWaitFor([&provider] { return provider.me().has_value(); }, 5000))
            qWarning("the account record did not arrive");
        rig.drain();
        rig.sim.clearJournal();
        return provider;
    }

    void show(QWidget *banner)
    {
        window.layout()->addWidget(banner);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not shown");
    }

    // Requests of `method` to `path` answer 500 from now on.
    void refuse(const QByteArray &method, const QString &path)
    {
        SimFault fault;
        fault.kind = SimFault::Kind::Status;
        fault.method = method;
        fault.path = path;
        rig.sim.addFault(fault);
    }

    // The requests of `path` since the journal was last cleared.
    int count(const QString &method, const QString &path) const
    {
        return int(rig.requests().count(method + u' ' + path));
    }

    QStringList shownMessages() const
    {
        QStringList out;
        for (const QList<QVariant> &args : *messages)
            out.append(args.at(0).toString());
        return out;
    }

    AppScopeRig rig;
    RecordingLinkOpener links;
    QWidget window;
    SnackBarHost *snack = nullptr;
    std::unique_ptr<QSignalSpy> messages;
};

// The visible buttons of a strip, by label.
inline QStringList shownButtons(const BannerStrip *strip)
{
    QStringList out;
    for (const StripButton *b : strip->buttons())
        if (!b->isHidden())
            out.append(b->isEnabled() ? b->text() : b->text() + QStringLiteral(" (disabled)"));
    return out;
}
