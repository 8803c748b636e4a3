#pragma once

#include "billing_rig.h"

#include "screens/account/account_row.h"
#include "widgets/kit_dialog.h"

#include <QAbstractButton>

// The account tab's pages over the simulated control plane, in a window with a navigator and a
// snack bar: devices and sessions of the signed-in account, and answers to the dialogs.
struct AccountRig : BillingRig
{
    AccountRig()
    {
        KitTimings timings = KitTimings().scaled(0.01);
        timings.snackBarDefault = 10s; // each message stays to be read
        KitTimings::setCurrent(timings);
    }
    Q_DISABLE_COPY_MOVE(AccountRig)

    // A passphrase account signed in: it has an account number and no e-mail.
    AccountProvider &signInByPassphrase()
    {
        const auto created = sim.addPassphraseAccount(QStringLiteral("pro"));
        accountId = created.accountId;
        AccountProvider &provider = loadedAccount();
        if (!awaitTask(provider.passphraseLogin(created.accountNumber, QStringLiteral("en"),
                                                created.passphrase)))
            qWarning("passphrase sign-in failed");
        if (!QTest::qWaitFor([&provider] { return provider.me().has_value(); }, 5000))
            qWarning("the account record did not arrive");
        drain();
        sim.clearJournal();
        return provider;
    }

    SimDevice &addDevice(const QString &id, const QString &name, std::chrono::seconds ago)
    {
        SimDevice d;
        d.id = id;
        d.hwId = QStringLiteral("hw-") + id;
        d.name = name;
        d.platform = QStringLiteral("windows");
        d.createdAt = sim.state().now().addDays(-40);
        d.lastSeen = clock.now().addSecs(-ago.count());
        account()->devices.append(d);
        return account()->devices.last();
    }

    // Another sign-in to the signed-in account.
    SimSession *addSession(const QString &label, const QString &ip, const QString &agent,
                           std::optional<std::chrono::seconds> usedAgo)
    {
        SimSession *opened = nullptr;
        const QString hw = QStringLiteral("hw-") + label;
        const nlohmann::ordered_json body{{"device_label", label.toStdString()},
                                          {"device_id", hw.toStdString()}};
        if (sim.state().openSession(*account(), body, ip, agent, &opened) || !opened)
            qWarning("the simulator refused the session");
        if (opened) {
            opened->createdAt = clock.now().addDays(-3);
            opened->lastUsedAt = usedAgo ? clock.now().addSecs(-usedAgo->count()) : QDateTime();
        }
        return opened;
    }

    // Presses `button` of the modal dialog on screen, once there is one.
    static bool press(const QString &button)
    {
        KitDialog *shown = dialog();
        if (!shown)
            return false;
        auto *pressed = shown->findChild<QAbstractButton *>(button);
        if (!pressed)
            return false;
        QTest::mouseClick(pressed, Qt::LeftButton);
        return QTest::qWaitFor([shown] { return QApplication::activeModalWidget() != shown; });
    }

    static void click(AccountRow *row) { QTest::mouseClick(row, Qt::LeftButton); }

    int count(const QString &request) const { return int(requests().count(request)); }
};
