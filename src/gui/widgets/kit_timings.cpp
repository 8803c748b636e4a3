/*
 * Holds one process-wide set of durations, which setCurrent() overwrites in place, so a reference
 * got from current() sees the new values. There is no lock around it.
 */
#include "widgets/kit_timings.h"

#include <algorithm>

namespace {
KitTimings &slot()
{
    static KitTimings timings;
    return timings;
}

std::chrono::milliseconds scale(std::chrono::milliseconds d, double factor)
{
    // The product is cut toward zero, then raised to 1: 150 ms by 0.01 gives 1, and by 0.001 also
    // 1 instead of 0.
    return std::chrono::milliseconds(
        std::max<long long>(1, static_cast<long long>(d.count() * factor)));
}
} // namespace

const KitTimings &KitTimings::current()
{
    return slot();
}

void KitTimings::setCurrent(const KitTimings &timings)
{
    slot() = timings;
}

KitTimings KitTimings::scaled(double factor) const
{
    // A duration not assigned here would keep its unscaled default.
    KitTimings t;
    t.toggle = scale(toggle, factor);
    t.pageTransition = scale(pageTransition, factor);
    t.tourEnter = scale(tourEnter, factor);
    t.tourLeave = scale(tourLeave, factor);
    t.wizardPage = scale(wizardPage, factor);
    t.tabSlide = scale(tabSlide, factor);
    t.sheetSlide = scale(sheetSlide, factor);
    t.fade = scale(fade, factor);
    t.snackBarDefault = scale(snackBarDefault, factor);
    t.spinnerTurn = scale(spinnerTurn, factor);
    t.themeChange = scale(themeChange, factor);
    return t;
}
