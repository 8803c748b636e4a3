#pragma once

// The changes made over several turns of the event loop (a new look, a new language) take one
// share of a turn between them: two under way at once take turns, instead of both running their
// share in the same pass of the loop and adding them up.
class StagedTurn final
{
public:
    enum class Owner
    {
        look,
        language
    };

    // Whether `owner` may run a step now: not when the other ran one moments ago, in this pass,
    // nor when the other gave up a pass and has not had its step yet. A step that may not tries
    // again on the next pass.
    static bool mayRun(Owner owner);
    // The step of `owner` has run (called at its end).
    static void ran(Owner owner);
};
