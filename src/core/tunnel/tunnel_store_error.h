#pragma once

#include <stdexcept>
#include <string>

// A change of the tunnel holder that is in force for this run but did not reach a store. The
// holder has said so in the client log already; trying the same change again fails again.
class TunnelStoreError final : public std::runtime_error
{
public:
    explicit TunnelStoreError(const std::string &what)
        : std::runtime_error(what)
    {
    }
};
