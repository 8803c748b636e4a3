/*
 * Tables for the decisions behind the power button: what a press does, whether a failed fetch is
 * announced unasked, and which message a refresh outcome gets. No screen, tunnel or account is
 * built; a row holds plain inputs and the expected answer, and the test function makes one
 * PowerPress call and compares. Read together, the decision rows give an order of precedence: a
 * busy or running tunnel, then a selection, then saved servers, and only with nothing saved the
 * sign-in, lapsed access and a running refresh.
 */
#include "l10n/app_localizations.h"
#include "screens/connect/power_press.h"

#include "support/screenshot.h"

#include <QApplication>
#include <QTest>

using Action = PowerPress::Action;
using T = TunnelState;
// QTest keeps the values of a data table by meta type, so these types must be declared to it. The
// macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(PowerPress::Inputs)
Q_DECLARE_METATYPE(PowerPress::Action)
Q_DECLARE_METATYPE(RefreshOutcome)

namespace {
// `lapsed` has three states: true and false describe a loaded account record, nullopt one that is
// not loaded. inputs(T::disconnected, false, 0, true) therefore gives meKnown false and
// accessLapsed false. The refresh and fetch flags keep their defaults here; rows that need them
// set them afterwards.
PowerPress::Inputs inputs(T state, bool selected, int configs, bool signedIn,
                          std::optional<bool> lapsed = std::nullopt, bool subscription = false)
{
    PowerPress::Inputs in;
    in.state = state;
    in.hasSelection = selected;
    in.configCount = configs;
    in.signedIn = signedIn;
    in.meKnown = lapsed.has_value();
    in.accessLapsed = lapsed.value_or(false);
    in.hasSubscription = subscription;
    return in;
}
} // namespace

class TestPowerPress final : public QObject
{
    Q_OBJECT

private slots:
    // refreshMessage_data() compares English texts, so the language has to be set before the first
    // case.
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void decision_data()
    {
        QTest::addColumn<PowerPress::Inputs>("in");
        QTest::addColumn<Action>("action");
        // A busy or running tunnel toggles whatever else holds, even with nothing saved.
        for (T state : {T::connected, T::connecting, T::disconnecting}) {
            const QByteArray name = tunnelStateName(state).toUtf8();
            // Two rows for each of the three states, six in all; the state goes into the name to
            // keep the rows apart.
            QTest::addRow("%s, nothing saved, signed out", name.constData())
                << inputs(state, false, 0, false) << Action::toggle;
            // The same account inputs with a disconnected tunnel give accessLapsed further down,
            // so these rows show that the state is looked at first.
            QTest::addRow("%s, lapsed account", name.constData())
                << inputs(state, false, 0, true, true) << Action::toggle;
        }
        // A selection toggles from the resting states: error reconnects.
        QTest::newRow("disconnected, selected")
            << inputs(T::disconnected, true, 2, true) << Action::toggle;
        // Signed out on purpose: a selected server that is saved can be connected to without an
        // account.
        QTest::newRow("error, selected, signed out")
            << inputs(T::error, true, 1, false) << Action::toggle;
        // Saved but none selected: connect, which reports "No server selected".
        QTest::newRow("disconnected, saved, none selected")
            << inputs(T::disconnected, false, 3, true) << Action::connect;
        QTest::newRow("error, saved, none selected, signed out")
            << inputs(T::error, false, 1, false) << Action::connect;
        // Nothing saved.
        QTest::newRow("nothing saved, signed out")
            << inputs(T::disconnected, false, 0, false) << Action::openLocations;
        // With nothing to reconnect to, the error state is treated like disconnected.
        QTest::newRow("nothing saved, signed out, error")
            << inputs(T::error, false, 0, false) << Action::openLocations;
        QTest::newRow("nothing saved, lapsed, no subscription")
            << inputs(T::disconnected, false, 0, true, true) << Action::accessLapsed;
        // Differs from the row above only in the subscription, which is enough to turn the answer
        // from accessLapsed into a refresh.
        QTest::newRow("nothing saved, lapsed, with subscription")
            << inputs(T::disconnected, false, 0, true, true, true) << Action::refreshServers;
        QTest::newRow("nothing saved, not lapsed")
            << inputs(T::disconnected, false, 0, true, false) << Action::refreshServers;
        // `lapsed` is left out, so the record counts as unknown. Unknown must not be taken for
        // lapsed: the press refreshes instead.
        QTest::newRow("nothing saved, record not loaded")
            << inputs(T::disconnected, false, 0, true) << Action::refreshServers;
        // A refresh under way answers the press; it never overrides what saved ones do.
        PowerPress::Inputs running = inputs(T::disconnected, false, 0, true, false);
        running.refreshRunning = true;
        // The row takes a copy of `running`, so the variable can be altered for the rows that
        // follow.
        QTest::newRow("nothing saved, refresh running") << running << Action::awaitRefresh;
        running.configCount = 1;
        QTest::newRow("saved, refresh running") << running << Action::connect;
        // Back to nothing saved; with one saved configuration the answer would be connect, and the
        // lapse would not be reached.
        running.configCount = 0;
        // meKnown is already true, because inputs() was given a value for `lapsed`; only the flag
        // itself has to change.
        running.accessLapsed = true;
        QTest::newRow("lapsed, refresh running") << running << Action::accessLapsed;
    }
    void decision()
    {
        QFETCH(PowerPress::Inputs, in);
        // QTEST compares the result with the current row's value in the named column.
        QTEST(PowerPress::decide(in), "action");
    }

    void fetchFailureShows_data()
    {
        QTest::addColumn<PowerPress::Inputs>("in");
        QTest::addColumn<bool>("shows");
        // The base case meets all the conditions for showing the failure. Each later row starts
        // from a copy of it and breaks exactly one, so a failing row points at the condition
        // concerned.
        PowerPress::Inputs failed = inputs(T::disconnected, false, 0, true);
        failed.configAttempted = true;
        QTest::newRow("fetch ended without a configuration") << failed << true;
        PowerPress::Inputs in = failed;
        in.refreshRunning = true;
        QTest::newRow("another refresh runs") << in << false;
        in = failed;
        in.configHeld = true;
        QTest::newRow("a configuration is held") << in << false;
        in = failed;
        in.configCount = 2;
        QTest::newRow("servers are saved") << in << false;
        in = failed;
        in.configAttempted = false;
        QTest::newRow("no fetch ended yet") << in << false;
        in = failed;
        in.signedIn = false;
        // A fetch may have ended before the sign-out, but its failure no longer concerns anyone.
        QTest::newRow("signed out") << in << false;
    }
    void fetchFailureShows()
    {
        QFETCH(PowerPress::Inputs, in);
        QTEST(PowerPress::showsFetchFailure(in), "shows");
    }

    void refreshMessage_data()
    {
        QTest::addColumn<RefreshOutcome>("outcome");
        QTest::addColumn<int>("nodes");
        QTest::addColumn<QString>("message"); // "" for none
        QTest::newRow("updated 3")
            << RefreshOutcome::updated << 3 << QStringLiteral("3 servers updated");
        // A count of one takes the singular; the row above covers the plural.
        QTest::newRow("updated 1")
            << RefreshOutcome::updated << 1 << QStringLiteral("1 server updated");
        QTest::newRow("no plan") << RefreshOutcome::noPlan << 0
                                 << QStringLiteral(
                                        "No active subscription — the account has no servers "
                                        "assigned");
        QTest::newRow("empty") << RefreshOutcome::empty << 0
                               << QStringLiteral(
                                      "Subscription is active, but no server is available right "
                                      "now");
        QTest::newRow("failed") << RefreshOutcome::failed << 0
                                << QStringLiteral(
                                       "Could not refresh. Check the connection and try again");
        // The end of a session, whether by sign-out or expiry, gets no refresh message.
        QTest::newRow("signed out") << RefreshOutcome::signedOut << 0 << QString();
        QTest::newRow("session expired") << RefreshOutcome::authExpired << 0 << QString();
    }
    void refreshMessage()
    {
        QFETCH(RefreshOutcome, outcome);
        QFETCH(int, nodes);
        QFETCH(QString, message);
        const auto shown = PowerPress::refreshMessage({outcome, nodes, std::nullopt},
                                                      *AppLocalizations::current());
        // value_or() makes a missing message and an empty one look alike, so the next check also
        // asks for has_value(): where no message is expected, nullopt must come back and not an
        // empty string.
        QCOMPARE(shown.value_or(QString()), message);
        QCOMPARE(shown.has_value(), !message.isEmpty());
    }
};

QTEST_MAIN(TestPowerPress)
#include "tst_power_press.moc"
