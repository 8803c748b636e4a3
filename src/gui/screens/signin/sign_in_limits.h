#pragma once

// The longest texts the sign-in fields take. Longer input is refused with a message, never cut
// to a length that would be sent.
namespace SignInLimits {
// The longest address a mail path can carry.
inline constexpr int email = 254;
inline constexpr int password = 1024;
} // namespace SignInLimits
