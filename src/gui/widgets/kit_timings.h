#pragma once

#include <chrono>

// The durations of the kit's animations and transient messages. Tests scale them down; nothing
// in the kit runs a timer while nothing moves.
struct KitTimings
{
    std::chrono::milliseconds toggle{150};         // switch thumb, segment change
    std::chrono::milliseconds pageTransition{220}; // navigator push and pop
    std::chrono::milliseconds tourEnter{180};      // the guided tour's overlay fading in
    std::chrono::milliseconds tourLeave{120};      // and out
    std::chrono::milliseconds wizardPage{220};     // the setup assistant's pages sliding
    std::chrono::milliseconds tabSlide{260};       // page view of the narrow main screen
    std::chrono::milliseconds sheetSlide{240};     // bottom sheet up and down
    std::chrono::milliseconds fade{150};           // snack bar in and out
    std::chrono::milliseconds snackBarDefault{4000};
    std::chrono::milliseconds spinnerTurn{1400}; // one turn of the progress ring
    std::chrono::milliseconds themeChange{200};  // the cross-fade from one theme to the next

    // The timings the kit uses now; tests replace them.
    static const KitTimings &current();
    static void setCurrent(const KitTimings &timings);
    // Every duration multiplied by `factor` (at least 1 ms each).
    KitTimings scaled(double factor) const;
};
