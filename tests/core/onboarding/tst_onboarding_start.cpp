/*
 * Checks the two parts that start a tour: the rule that decides from a set of facts whether one
 * starts and with which steps, and the builder that turns step ids into definitions with an anchor
 * and localized texts. The rule gives an empty optional when nothing should start; otherwise it
 * gives the pending ids and whether they are to be shown as new.
 */
#include "onboarding/onboarding_start_rule.h"
#include "onboarding/onboarding_step_definition.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_id.h"
#include "l10n/lookup_app_localizations.h"

#include <QTest>

namespace {
QStringList ids(const char *spaced)
{
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
const char *const kAll = "referral connect location routes account";
} // namespace

Q_DECLARE_METATYPE(OnboardingStartFacts)
Q_DECLARE_METATYPE(std::optional<OnboardingStart>)

class TestOnboardingStart final : public QObject
{
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<OnboardingStartFacts>("facts");
        QTest::addColumn<std::optional<OnboardingStart>>("start");
        // The state in which a tour starts. Each refusing row goes back to it and changes one
        // fact, or two where nothing is pending, so that its cause is plain.
        const OnboardingStartFacts firstRun{true, false, true, ids(kAll), false, true};
        QTest::newRow("first run: the whole tour, not new")
            << firstRun << std::optional(OnboardingStart{ids(kAll), false});
        OnboardingStartFacts f = firstRun;
        f.loaded = false;
        QTest::newRow("not loaded: all look pending, nothing starts")
            << f << std::optional<OnboardingStart>();
        f = firstRun;
        f.hostOnTop = false;
        QTest::newRow("another page on top") << f << std::optional<OnboardingStart>();
        f = firstRun;
        f.running = true;
        QTest::newRow("already running") << f << std::optional<OnboardingStart>();
        f = firstRun;
        f.mounted = false;
        QTest::newRow("host gone") << f << std::optional<OnboardingStart>();
        f = firstRun;
        // Completed is set too, as after a tour seen to its end.
        f.pending = {};
        f.completed = true;
        QTest::newRow("nothing pending") << f << std::optional<OnboardingStart>();
        f = firstRun;
        // Steps count as new only when a tour was completed and just some of them are pending.
        // Completed with "location" alone gives new; completed with all five is a replay and does
        // not; two pending without completion does not either.
        f.completed = true;
        f.pending = ids("location");
        QTest::newRow("after a tour, one step added since: new")
            << f << std::optional(OnboardingStart{ids("location"), true});
        // Not reset to the first run: completed carries over from the row above, and that is what
        // makes this a replay.
        f.pending = ids(kAll);
        QTest::newRow("after a replay: the whole tour, not new")
            << f << std::optional(OnboardingStart{ids(kAll), false});
        f.completed = false;
        f.pending = ids("referral account");
        QTest::newRow("never finished, some seen: not new")
            << f << std::optional(OnboardingStart{ids("referral account"), false});
    }

    void decision()
    {
        QFETCH(OnboardingStartFacts, facts);
        QFETCH(std::optional<OnboardingStart>, start);
        const std::optional<OnboardingStart> decided = OnboardingStartRule::decide(facts);
        // Compared first, because a mismatch ends the test here and an empty decision is never
        // dereferenced below.
        QCOMPARE(decided.has_value(), start.has_value());
        if (start) {
            QCOMPARE(decided->ids, start->ids);
            QCOMPARE(decided->isNew, start->isNew);
        }
    }

    void stepsFollowTourOrderWithTheirTargets()
    {
        const auto texts = lookupAppLocalizations(LocaleId::fromString(QStringLiteral("en")));
        // The order asked for is not kept and the unknown id is dropped: four ids in, three steps
        // out, as connect, routes, account.
        const QList<OnboardingStepDefinition> steps =
            buildOnboardingSteps(*texts, ids("account nonsense connect routes"));
        QCOMPARE(steps.size(), 3);
        QCOMPARE(steps.at(0).id, QStringLiteral("connect"));
        QCOMPARE(steps.at(0).anchorId, QStringLiteral("power_button"));
        QCOMPARE(steps.at(0).title, QStringLiteral("One button"));
        QCOMPARE(steps.at(1).anchorId, QStringLiteral("tab_routes"));
        QCOMPARE(steps.at(2).id, QStringLiteral("account"));
        QCOMPARE(steps.at(2).anchorId, QStringLiteral("tab_account"));
        QCOMPARE(steps.at(2).body, texts->onboardingAccountBody());

        const QList<OnboardingStepDefinition> all = buildOnboardingSteps(*texts, ids(kAll));
        QStringList anchors;
        for (const OnboardingStepDefinition &step : all)
            anchors.append(step.anchorId);
        // One anchor for each id in kAll, in the same order; an anchor that moved to another step
        // would show here.
        QCOMPARE(anchors, ids("invite_chip power_button location_chip tab_routes tab_account"));
        QVERIFY(buildOnboardingSteps(*texts, {}).isEmpty());
    }

    void stepsTakeTheCataloguesLanguage()
    {
        const auto fa = lookupAppLocalizations(LocaleId::fromString(QStringLiteral("fa")));
        const QList<OnboardingStepDefinition> steps = buildOnboardingSteps(*fa, ids("location"));
        QCOMPARE(steps.size(), 1);
        QCOMPARE(steps.at(0).title, fa->onboardingLocationTitle());
        // The check above would also pass if this catalogue handed out the English title, so that
        // title is ruled out separately.
        QVERIFY(steps.at(0).title != QStringLiteral("Where you come out"));
    }
};

QTEST_GUILESS_MAIN(TestOnboardingStart)
#include "tst_onboarding_start.moc"
