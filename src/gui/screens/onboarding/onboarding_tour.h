#pragma once

#include "onboarding/onboarding_step_definition.h"

#include <QCoroTask>
#include <QStringList>

class MotionPreference;
class OnboardingAnchors;
class QWidget;

// Runs the guided tour over the live screen of `context`.
struct OnboardingTour final
{
    // Lays the tour's overlay over the navigator of `context` and completes when it is removed,
    // however that happened, with the ids of every given step in order. Without steps (or
    // without a navigator to show on) it completes at once. The overlay fades in and out unless
    // the host asks for reduced motion.
    static QCoro::Task<QStringList> show(QWidget *context, OnboardingAnchors *anchors, bool isNew,
                                         QList<OnboardingStepDefinition> steps,
                                         const MotionPreference *motion = nullptr);
};
