#pragma once

#include <QStringList>

// The TLS fingerprint shapes a user may force instead of the server pool's choice. The value is
// stored as it is and handed to the core; "" means no override.
struct FingerprintOverrides final
{
    // In the order the picker lists them, "" (automatic) first.
    static const QStringList &all();
};
