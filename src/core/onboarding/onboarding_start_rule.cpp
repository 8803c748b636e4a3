#include "onboarding/onboarding_start_rule.h"

std::optional<OnboardingStart> OnboardingStartRule::decide(const OnboardingStartFacts &facts)
{
    if (!facts.mounted || facts.running || !facts.loaded || facts.pending.isEmpty() ||
        !facts.hostOnTop)
        return std::nullopt;
    // After a replay every step is pending again: that is the whole tour, not new steps.
    const bool isNew = facts.completed && facts.pending.size() < tourLength;
    return OnboardingStart{facts.pending, isNew};
}
