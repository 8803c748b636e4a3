#pragma once

#include "support/support_context.h"
#include "support/support_type.h"

#include <QString>

class AccountProvider;
class TunnelProvider;

// What the support form holds besides its widgets, and its two rules: when a description is long
// enough, and the diagnostic context gathered at the moment of submitting.
struct SupportScreenState
{
    static constexpr int descriptionMaxLength = 5000;
    static constexpr int descriptionMinLength = 10;

    SupportType type = SupportType::connection;
    bool attachLogs = true;
    bool anonymous = false;
    bool submitting = false;

    // Fewer than ten UTF-16 units once trimmed.
    static bool descriptionTooShort(const QString &description);
    // The user agent, the tunnel's state and its selected configuration's server, TLS name and
    // transport (none without a selection), and, unless anonymous, the account's e-mail and plan
    // once its record is loaded.
    static SupportContext context(const TunnelProvider &tunnel, const AccountProvider &account,
                                  bool anonymous);
};
