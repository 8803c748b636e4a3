#pragma once

#include <stdexcept>

// A support operation was asked for without a control-plane address or without a session.
class SupportNotLoggedIn final : public std::runtime_error
{
public:
    SupportNotLoggedIn()
        : std::runtime_error("not_logged_in")
    {
    }
};
