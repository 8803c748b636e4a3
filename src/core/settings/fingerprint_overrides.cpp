/*
 * Supplies the fixed list of fingerprint choices.
 */
#include "settings/fingerprint_overrides.h"

const QStringList &FingerprintOverrides::all()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order is what callers see, so a new value's position matters.
    static const QStringList values{
        QString(),
        QStringLiteral("chrome_auto"),
        QStringLiteral("chrome_120"),
        QStringLiteral("chrome_115"),
        QStringLiteral("chrome_102"),
        QStringLiteral("firefox_auto"),
        QStringLiteral("firefox_120"),
        QStringLiteral("firefox_105"),
        QStringLiteral("safari_auto"),
        QStringLiteral("safari_16"),
        QStringLiteral("ios_auto"),
        QStringLiteral("ios_14"),
        QStringLiteral("edge_auto"),
        QStringLiteral("edge_106"),
    };
    return values;
}
