#pragma once

#include <QStringList>

#include <optional>

// What the onboarding host knows when it decides whether to start a tour.
struct OnboardingStartFacts
{
    bool mounted = true;    // the host is still shown
    bool running = false;   // a tour of this host is under way
    bool loaded = false;    // the progress has been read from the store
    QStringList pending;    // the steps not yet seen, in tour order
    bool completed = false; // a tour was finished or skipped before
    bool hostOnTop = true;  // no page, sheet or dialog lies over the host's page
};

// A tour to run: its steps and whether every card is marked new.
struct OnboardingStart
{
    QStringList ids;
    bool isNew = false;

    bool operator==(const OnboardingStart &) const = default;
};

// The start decision of the onboarding host: none while nothing should start.
struct OnboardingStartRule final
{
    // Fewer pending steps than this after a finished tour are steps added since.
    static constexpr int tourLength = 5;

    static std::optional<OnboardingStart> decide(const OnboardingStartFacts &facts);
};
