/*
 * Builds the tour's cards from a fixed table of step ids, anchors and localized texts, then keeps
 * those asked for.
 */
#include "onboarding/onboarding_step_definition.h"

#include "l10n/app_localizations.h"

QList<OnboardingStepDefinition> buildOnboardingSteps(const AppLocalizations &texts,
                                                     const QStringList &ids)
{
    // The row order is the order of the cards and matches OnboardingProvider::tourOrder(). A step
    // added there without a row here would be pending but have no card.
    const QList<OnboardingStepDefinition> all{
        {QStringLiteral("referral"), QStringLiteral("invite_chip"), texts.onboardingReferralTitle(),
         texts.onboardingReferralBody()},
        {QStringLiteral("connect"), QStringLiteral("power_button"), texts.onboardingConnectTitle(),
         texts.onboardingConnectBody()},
        {QStringLiteral("location"), QStringLiteral("location_chip"),
         texts.onboardingLocationTitle(), texts.onboardingLocationBody()},
        {QStringLiteral("routes"), QStringLiteral("tab_routes"), texts.onboardingRoutesTitle(),
         texts.onboardingRoutesBody()},
        {QStringLiteral("account"), QStringLiteral("tab_account"), texts.onboardingAccountTitle(),
         texts.onboardingAccountBody()},
    };
    QList<OnboardingStepDefinition> steps;
    // Walking the table rather than the ids also drops repeats: routes, referral, routes gives
    // referral, routes.
    for (const OnboardingStepDefinition &step : all) {
        if (ids.contains(step.id))
            steps.append(step);
    }
    return steps;
}
