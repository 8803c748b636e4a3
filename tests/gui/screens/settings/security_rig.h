/*
 * Stands up a window for the lock screens' tests on memory stores and a lock holder that is
 * already loaded by the time the constructor ends. A test puts its screen in with show(), reaches
 * a modal through dialog() and clicks buttons by object name with press().
 */
#pragma once

#include "lock/lock_provider.h"
#include "widgets/kit_dialog.h"
#include "widgets/kit_timings.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar_host.h"

#include "support/await_task.h"
#include "support/fake_local_authenticator.h"
#include "support/manual_clock.h"
#include "support/memory_preference_store.h"
#include "support/memory_secure_store.h"
#include "support/quick_lock_timings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

// A lock holder over memory stores and a window with a navigator and a snack-bar host.
struct SecurityRig
{
    SecurityRig()
    {
        // Set before the window's widgets are built; every duration drops to a hundredth.
        KitTimings::setCurrent(KitTimings().scaled(0.01));
        awaitTask(lock.load());
        window.resize(400, 760);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator;
        column->addWidget(navigator);
        snacks = new SnackBarHost(&window);
    }
    // Pushed pages go while the holder and stores still live.
    ~SecurityRig() { navigator->popToRoot(); }
    Q_DISABLE_COPY_MOVE(SecurityRig)

    template<typename Screen>
    Screen *show(Screen *root)
    {
        navigator->setRoot(root);
        window.show();
        QTest::qWaitForWindowExposed(&window);
        return root;
    }

    // The modal dialog on screen, once it is there.
    static KitDialog *dialog()
    {
        // Stays null if no dialog comes before the wait times out.
        KitDialog *found = nullptr;
        QTest::qWaitFor([&] {
            found = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
            return found != nullptr;
        });
        return found;
    }

    static void press(QWidget *root, const QString &name)
    {
        // A null root fails the check below instead of crashing.
        auto *button = root ? root->findChild<QAbstractButton *>(name) : nullptr;
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Order matters: lock refers to the four members before it, and window, declared later, is
    // destroyed first.
    MemoryPreferenceStore prefs;
    MemorySecureStore secrets;
    FakeLocalAuthenticator auth;
    ManualClock clock;
    LockProvider lock{prefs, secrets, auth, clock, nullptr, quickLockTimings()};
    QWidget window;
    Navigator *navigator = nullptr;
    SnackBarHost *snacks = nullptr;
};
