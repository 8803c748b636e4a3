#pragma once

#include <QDateTime>

// "Now" for every holder that compares times; tests inject a manual clock.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The wall clock, local time.
    static const Clock &system();
};
