/*
 * Assembles the connect screen from the holders it needs and puts it in a window. A test calls
 * start() first, which loads the account and the tunnels and creates the brand holder, and then
 * show(), which hands these to a new screen. The other order would give the screen a null brand.
 */
#pragma once

#include "account/brand_provider.h"
#include "appearance/banner_dismissals.h"
#include "appearance/motion_preference.h"
#include "screens/connect/connect_screen.h"
#include "widgets/snack_bar_host.h"

#include "core/account/account_rig.h"
#include "core/tunnel/tunnel_rig.h"
#include "support/fake_reduced_motion_reader.h"

#include <QVBoxLayout>

// The connect screen in a window with its snack-bar host, over a real account holder on the
// simulated control plane and a real tunnel holder on the stand-in core.
struct ConnectRig
{
    AccountRig accounts;
    TunnelRig tunnels;
    FakeReducedMotionReader motionReader;
    // Members are initialised in the order they are declared, so this must stay below the reader
    // it refers to, and the dismissals below the tunnels.
    MotionPreference motion{motionReader};
    BannerDismissals dismissals{&tunnels.lifecycle};
    std::unique_ptr<BrandProvider> brand;
    QWidget window;
    SnackBarHost *snack = nullptr;
    QPointer<ConnectScreen> screen;
    int locationsOpened = 0;

    AccountProvider &account() { return *accounts.account; }
    TunnelProvider &tunnel() { return *tunnels.holder; }

    // Signed in (or only loaded), with `configs` saved and the first one selected.
    void start(bool signedIn, const QList<TunnelConfig> &configs)
    {
        if (signedIn)
            accounts.signedIn();
        else
            accounts.load();
        // Saved before load(), so that loading finds them.
        tunnels.saveConfigs(configs);
        tunnels.load();
        brand = std::make_unique<BrandProvider>(accounts.prefs);
        brand->attachAccount(account());
        // With the brand holder as context, the connection ends when that holder is destroyed.
        QObject::connect(&account(), &AccountProvider::changed, brand.get(),
                         [this] { brand->attachAccount(account()); });
    }

    ConnectScreen &show(QSize size = {400, 760})
    {
        ConnectScreenHolders holders{tunnel(),    account(), brand.get(),
                                     &dismissals, &motion,   &tunnels.clock};
        screen = new ConnectScreen(holders, [this] { ++locationsOpened; });
        // The layout and the snack-bar host are made once and reused by later calls.
        if (!window.layout()) {
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            snack = new SnackBarHost(&window);
        }
        window.layout()->addWidget(screen);
        // The screen has just become a child of the window and would otherwise cover the host.
        snack->raise();
        window.resize(size);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("connect rig: the window was not exposed");
        return *screen;
    }

    template<typename W>
    W *find(const QString &name)
    {
        return window.findChild<W *>(name);
    }

    ~ConnectRig()
    {
        // The screen goes first, while the holders it points to still exist.
        delete screen;
        accounts.drain();
    }
};
