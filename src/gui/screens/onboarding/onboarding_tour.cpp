/*
 * Lays a TourView over the navigator and waits for the overlay to finish. The returned ids are
 * those it was given, not those the user reached.
 */
#include "screens/onboarding/onboarding_tour.h"

#include "appearance/motion_preference.h"
#include "screens/onboarding/tour_view.h"
#include "widgets/kit_timings.h"
#include "widgets/navigator.h"

#include <QPointer>

QCoro::Task<QStringList> OnboardingTour::show(QWidget *context, OnboardingAnchors *anchors,
                                              bool isNew, QList<OnboardingStepDefinition> steps,
                                              const MotionPreference *motion)
{
    // Collected first, because the steps are moved into the view later.
    QStringList ids;
    for (const OnboardingStepDefinition &step : std::as_const(steps))
        ids.append(step.id);
    if (steps.isEmpty())
        co_return ids;
    QPointer<Navigator> navigator = Navigator::of(context);
    if (!navigator)
        co_return ids;
    // A null preference counts as full motion. With reduced motion both durations are zero, so the
    // overlay appears and leaves without a fade.
    const bool still = motion && motion->reduceMotion();
    const KitTimings &timings = KitTimings::current();
    const auto enter = still ? std::chrono::milliseconds::zero() : timings.tourEnter;
    const auto leave = still ? std::chrono::milliseconds::zero() : timings.tourLeave;
    auto *view = new TourView(anchors, std::move(steps), isNew);
    auto showing = navigator->pushOverlay(view, enter, leave);
    co_await std::move(showing);
    co_return ids;
}
