#pragma once

#include <stdexcept>

// Raised when a catalogue is asked for a language it does not have.
class LocalizationError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
