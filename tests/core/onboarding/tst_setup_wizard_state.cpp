/*
 * Checks the state behind the setup assistant: the summary rows, the labels of DNS addresses, the
 * movement between pages, and the final run that applies the answers to the tunnel settings. The
 * helper finish() carries out that run on a TunnelRig and notes each setting as it changes, so
 * tests can compare the order of the steps as well as the outcome. An unanswered question is an
 * empty optional, which is not the same as an answer of no. A step that fails ends the run with
 * its title and a message, and the key that marks the assistant as seen stays unwritten.
 */
#include "onboarding/setup_wizard_state.h"

#include "core/tunnel/tunnel_rig.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_id.h"
#include "l10n/lookup_app_localizations.h"

#include <QTest>

namespace {
std::shared_ptr<const AppLocalizations> english()
{
    return lookupAppLocalizations(LocaleId::fromString(QStringLiteral("en")));
}

// The tunnel settings the assistant can change, by name.
QMap<QString, QVariant> settingsOf(const TunnelProvider &t)
{
    return {{QStringLiteral("system_kill_switch"), t.systemKillSwitch()},
            {QStringLiteral("disable_ipv6"), t.disableIPv6()},
            {QStringLiteral("kill_switch"), t.killSwitch()},
            {QStringLiteral("autostart"), t.autostart()},
            {QStringLiteral("dns"), t.dnsUpstream()},
            {QStringLiteral("auto_connect"), t.autoConnect()}};
}

// Applies `answers` and records, notification by notification, which settings changed.
struct FinishRun
{
    // Empty when every step went through.
    std::optional<SetupStepFailure> failure;
    // Entries such as "kill_switch=true", in the order the notifications came.
    QStringList changes;
    QMap<QString, QVariant> after;
};

FinishRun finish(TunnelRig &rig, TunnelProvider &tunnel, const SetupAnswers &answers)
{
    // The handler below refers to this and to `last`, both local, so it has to be disconnected
    // before the function returns.
    FinishRun run;
    QMap<QString, QVariant> last = settingsOf(tunnel);
    const auto watch = QObject::connect(&tunnel, &TunnelProvider::changed, [&] {
        const QMap<QString, QVariant> now = settingsOf(tunnel);
        // The map is walked in alphabetical order, so settings changed by one notification would
        // be listed that way; the order between notifications is that of the run itself.
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            // A notification that leaves the listed settings as they were adds nothing, which is
            // how setting a value again shows up as no change.
            if (last.value(it.key()) != it.value())
                run.changes.append(it.key() + u'=' + it.value().toString());
        }
        // Moves the point of comparison forward; without it a setting changed early would be noted
        // again at every later notification.
        last = now;
    });
    // Waits for the run to end, so its notifications arrive while the handler is connected.
    run.failure = awaitTask(SetupWizardState::_finish(
        tunnel, rig.prefs, std::make_shared<const SetupAnswers>(answers), english()));
    QObject::disconnect(watch);
    run.after = settingsOf(tunnel);
    return run;
}
} // namespace

Q_DECLARE_METATYPE(SetupAnswers)

class TestSetupWizardState final : public QObject
{
    Q_OBJECT

private slots:
    void summaryListsAnsweredQuestionsInPageOrder_data()
    {
        QTest::addColumn<SetupAnswers>("answers");
        QTest::addColumn<QStringList>("icons");
        QTest::addColumn<QStringList>("shown");
        const auto t = english();
        QTest::newRow("nothing answered") << SetupAnswers{} << QStringList() << QStringList();
        // In page order: region, wifi, autostart, DNS address, auto-connect. Yes and no are mixed
        // so that two exchanged rows would show.
        SetupAnswers all{true, false, true, QStringLiteral("94.140.14.14:53"), false};
        QTest::newRow("all answered")
            << all
            << QStringList{QStringLiteral("shield"), QStringLiteral("wifi"),
                           QStringLiteral("rocket"), QStringLiteral("dns"), QStringLiteral("power")}
            << QStringList{t->wizardRegionRestrictive(), t->wizardWifiNo(), t->wizardAutostartYes(),
                           t->wizardDnsAdguard(), t->wizardAutoConnectNo()};
        SetupAnswers some;
        // An answer of no still gets a row. The three questions left empty get none, so the icons
        // go straight from "shield" to "power".
        some.restrictiveRegion = false;
        some.autoConnect = true;
        QTest::newRow("region and auto-connect")
            << some << QStringList{QStringLiteral("shield"), QStringLiteral("power")}
            << QStringList{t->wizardRegionStandard(), t->wizardAutoConnectYes()};
    }

    void summaryListsAnsweredQuestionsInPageOrder()
    {
        QFETCH(SetupAnswers, answers);
        QFETCH(QStringList, icons);
        QFETCH(QStringList, shown);
        SetupWizardState state;
        state.answers = answers;
        QStringList gotIcons, gotShown;
        // Two lists are filled side by side, so a right answer under a wrong icon is noticed too.
        for (const SetupSummaryRow &row : state._summary(*english())) {
            gotIcons.append(row.icon);
            gotShown.append(row.answer);
        }
        QCOMPARE(gotIcons, icons);
        QCOMPARE(gotShown, shown);
    }

    void dnsLabel_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("label");
        const auto t = english();
        QTest::newRow("cloudflare") << QStringLiteral("1.1.1.1:53") << t->wizardDnsCloudflare();
        QTest::newRow("quad9") << QStringLiteral("9.9.9.9:53") << t->wizardDnsQuad9();
        QTest::newRow("adguard") << QStringLiteral("94.140.14.14:53") << t->wizardDnsAdguard();
        QTest::newRow("google") << QStringLiteral("8.8.8.8:53") << t->wizardDnsGoogle();
        // The whole text has to match, port included, for a provider's name to be shown; any other
        // address is shown as it is.
        QTest::newRow("another port is another address")
            << QStringLiteral("1.1.1.1:5353") << QStringLiteral("1.1.1.1:5353");
        QTest::newRow("own resolver")
            << QStringLiteral("10.0.0.1:53") << QStringLiteral("10.0.0.1:53");
    }

    void dnsLabel()
    {
        QFETCH(QString, address);
        QFETCH(QString, label);
        QCOMPARE(SetupWizardState::_dnsLabel(*english(), address), label);
    }

    void pagesMoveWithinTheAssistant()
    {
        SetupWizardState state;
        QVERIFY(!state.answered(SetupWizardState::regionPage));
        state.answers.restrictiveRegion = false; // an answer of no is an answer
        QVERIFY(state.answered(SetupWizardState::regionPage));
        // Moving out of range stops at the ends: -1 from the first page stays at 0, and 9 ends on
        // the summary page.
        state._go(-1);
        QCOMPARE(state.index, 0);
        state._go(9);
        QCOMPARE(state.index, int(SetupWizardState::summaryPage));
        // The summary asks nothing, so it does not count as answered.
        QVERIFY(!state.answered(SetupWizardState::summaryPage));
    }

    // The setters run one after another in page order, each only for an answered question.
    void finishAppliesAnswersInOrder_data()
    {
        QTest::addColumn<SetupAnswers>("answers");
        QTest::addColumn<QStringList>("changes");
        SetupAnswers all{true, true, true, QStringLiteral("94.140.14.14:53"), true};
        // The region answer gives the first two changes and the wifi answer gives "kill_switch";
        // the other three answers give one change each.
        QTest::newRow("everything") << all << QStringList{QStringLiteral("system_kill_switch=true"),
                                                          QStringLiteral("disable_ipv6=true"),
                                                          QStringLiteral("kill_switch=true"),
                                                          QStringLiteral("autostart=true"),
                                                          QStringLiteral("dns=94.140.14.14:53"),
                                                          QStringLiteral("auto_connect=true")};
        SetupAnswers restrictive;
        restrictive.restrictiveRegion = true;
        QTest::newRow("restrictive region only")
            << restrictive
            << QStringList{QStringLiteral("system_kill_switch=true"),
                           QStringLiteral("disable_ipv6=true")};
        SetupAnswers standard;
        standard.restrictiveRegion = false;
        // Already off: set again, nothing changes, and IPv6 stays as it was.
        QTest::newRow("anywhere else leaves IPv6 alone") << standard << QStringList();
        QTest::newRow("nothing answered") << SetupAnswers{} << QStringList();
    }

    void finishAppliesAnswersInOrder()
    {
        QFETCH(SetupAnswers, answers);
        QFETCH(QStringList, changes);
        TunnelRig rig;
        // Stored before load(), so that the tunnel starts with IPv6 not disabled. Only then does
        // disabling it appear as a change, and only then can the standard region be seen to leave
        // it alone.
        QVERIFY(rig.prefs.setBool(QStringLiteral("disable_ipv6"), false));
        TunnelProvider &tunnel = rig.load();
        const FinishRun run = finish(rig, tunnel, answers);
        QVERIFY(!run.failure);
        QCOMPARE(run.changes, changes);
        // Written by a run without failure even if no question was answered, as the last row
        // shows.
        QCOMPARE(rig.prefs.boolean(SetupWizardState::seenKey), std::optional<bool>(true));
        // The core is asked to install the start entry once for a yes and not at all for an
        // unanswered question.
        QCOMPARE(rig.count(QStringLiteral("TavrinInstallAutostart")),
                 answers.autostart.value_or(false) ? 1 : 0);
        if (answers.autostart)
            QCOMPARE(rig.core.state().value(QStringLiteral("autostart")).toBool(), true);
    }

    // The counterpart of the standard row above, where the switch was off already: here it starts
    // on, so the answer has to turn it off.
    void standardRegionTurnsTheSystemKillSwitchOff()
    {
        TunnelRig rig;
        QVERIFY(rig.prefs.setBool(QStringLiteral("system_kill_switch"), true));
        QVERIFY(rig.prefs.setBool(QStringLiteral("disable_ipv6"), false));
        TunnelProvider &tunnel = rig.load();
        SetupAnswers standard;
        standard.restrictiveRegion = false;
        const FinishRun run = finish(rig, tunnel, standard);
        // A list of exactly one entry, which also shows that disable_ipv6 was not touched.
        QCOMPARE(run.changes, QStringList{QStringLiteral("system_kill_switch=false")});
        QCOMPARE(tunnel.disableIPv6(), false);
    }

    // A refused start entry stops the run there: what came before stays, nothing after is
    // applied and the assistant is not recorded as completed.
    void refusedAutostartIsReported()
    {
        TunnelRig rig;
        TunnelProvider &tunnel = rig.load();
        // Scripted after load(), so the refusal meets the run alone. A text that is not empty
        // counts as a refusal, and it becomes part of the failure's message.
        rig.core.scriptResult(QStringLiteral("TavrinInstallAutostart"),
                              QStringLiteral("access denied to the startup folder"));
        // Remembered as loaded, so the test does not depend on what the default address is.
        const QString dnsBefore = tunnel.dnsUpstream();
        // The region is left unanswered. Wifi comes before the refused autostart and must stay
        // applied; the DNS address and auto-connect come after it and must never be reached.
        SetupAnswers answers{std::nullopt, true, true, QStringLiteral("9.9.9.9:53"), true};
        const FinishRun run = finish(rig, tunnel, answers);
        QVERIFY(run.failure);
        // The failure names its step by the title of the page, taken from the catalogue the run
        // was given.
        QCOMPARE(run.failure->step, english()->wizardAutostartTitle());
        QVERIFY2(run.failure->message.contains(QStringLiteral("access denied")),
                 qPrintable(run.failure->message));
        QCOMPARE(run.after.value(QStringLiteral("kill_switch")).toBool(), true);
        // The provider must not show autostart as on after the core has refused it.
        QCOMPARE(tunnel.autostart(), false);
        QCOMPARE(tunnel.dnsUpstream(), dnsBefore);
        QCOMPARE(tunnel.autoConnect(), false);
        QVERIFY(!rig.prefs.contains(SetupWizardState::seenKey));
    }

    void failedSettingWriteIsReported()
    {
        TunnelRig rig;
        TunnelProvider &tunnel = rig.load();
        // Only this key fails. A write of auto-connect would succeed, so finding it still off
        // below shows that the run stopped at the DNS step.
        rig.prefs.failingKeys.insert(QStringLiteral("dns_upstream"));
        SetupAnswers answers;
        answers.dnsUpstream = QStringLiteral("8.8.8.8:53");
        answers.autoConnect = true;
        const FinishRun run = finish(rig, tunnel, answers);
        QVERIFY(run.failure);
        QCOMPARE(run.failure->step, english()->wizardDnsTitle());
        // The wording belongs to the store, so it is enough that there is some message to show.
        QVERIFY(!run.failure->message.isEmpty());
        QCOMPARE(tunnel.autoConnect(), false);
        // Without this key the assistant does not count as completed after a failed run.
        QVERIFY(!rig.prefs.contains(SetupWizardState::seenKey));
    }
};

QTEST_GUILESS_MAIN(TestSetupWizardState)
#include "tst_setup_wizard_state.moc"
