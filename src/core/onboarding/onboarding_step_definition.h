#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class AppLocalizations;

// One card of the guided tour: which step it is, the marked widget it points at and its texts in
// the language of the catalogue it was built from.
struct OnboardingStepDefinition
{
    QString id;
    QString anchorId;
    QString title;
    QString body;

    bool operator==(const OnboardingStepDefinition &) const = default;
};

// The tour's cards for `ids`, in tour order whatever the order of `ids`; ids that name no step
// are left out.
QList<OnboardingStepDefinition> buildOnboardingSteps(const AppLocalizations &texts,
                                                     const QStringList &ids);
