#pragma once

#include <QString>

// The rules of an invite code as the sign-up forms take it.
class ReferralCode final
{
public:
    // Drops every character outside A–Z, a–z, 0–9, "_" and "-".
    static QString filter(const QString &text);
    // Trimmed and upper-cased: what the forms send and what a preview is asked for.
    static QString normalized(const QString &text);
    // Empty, or 4 to 32 characters once trimmed.
    static bool valid(const QString &text);
    // A whole percentage without decimals ("10"), any other with one ("12.5").
    static QString formatPct(double percent);
};
