#pragma once

#include "support/app_scope_rig.h"
#include "support/screenshot.h"

#include "net/user_agent.h"
#include "sim_records.h"
#include "widgets/kit_dialog.h"
#include "widgets/kit_timings.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar_host.h"

#include <QApplication>
#include <QSignalSpy>
#include <QVBoxLayout>

// The application's holders over the simulated control plane, signed in, and a window with a
// navigator and a snack-bar host for the support pages. Pages are pushed over a plain root, as
// the account screen pushes them.
struct SupportRig : AppScopeRig
{
    SupportRig()
    {
        UserAgent::init();
        KitTimings::setCurrent(KitTimings().scaled(0.01));
        window.resize(400, 760);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(new QWidget);
        column->addWidget(navigator);
        snacks = new SnackBarHost(&window);
        shown = std::make_unique<QSignalSpy>(snacks, &SnackBarHost::messageShown);
    }
    ~SupportRig() { navigator->popToRoot(); }
    Q_DISABLE_COPY_MOVE(SupportRig)

    template<typename Page>
    Page *push(Page *page)
    {
        if (!window.isVisible()) {
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                qFatal("the support window was never shown");
        }
        auto dropped = navigator->push(page);
        Screenshots::settle(20);
        return page;
    }

    // A ticket of the signed-in account in the simulator.
    SimTicket &addTicket(const QString &id, int number, const QString &subject,
                         const QString &status = QStringLiteral("open"))
    {
        SimTicket t;
        t.id = id;
        t.number = number;
        t.accountId = accountId;
        t.subject = subject;
        t.status = status;
        t.updatedAt = clock.now().addSecs(-90);
        sim.state().tickets().append(t);
        return sim.state().tickets().last();
    }

    static void addMessage(SimTicket &ticket, const QString &author, const QString &body,
                           const QDateTime &at)
    {
        ticket.messages.append(
            {QStringLiteral("m") + QString::number(ticket.messages.size()), author, body, at});
    }

    // Every message the snack-bar host showed so far.
    QStringList snackTexts() const
    {
        QStringList out;
        for (const QList<QVariant> &call : *shown)
            out.append(call.value(0).toString());
        return out;
    }

    // The modal dialog on screen, once it is there.
    static KitDialog *dialog()
    {
        KitDialog *found = nullptr;
        // The caller checks what it got.
        (void)QTest::qWaitFor([&] {
            found = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
            return found != nullptr;
        });
        return found;
    }

    QWidget window;
    Navigator *navigator = nullptr;
    SnackBarHost *snacks = nullptr;
    std::unique_ptr<QSignalSpy> shown;
};
