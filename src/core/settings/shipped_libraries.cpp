/*
 * Supplies the fixed list of shipped components with their licence identifiers.
 */
#include "settings/shipped_libraries.h"

const QList<ShippedLibrary> &ShippedLibraries::all()
{
    static const QList<ShippedLibrary> libraries{
        {QStringLiteral("Qt 6"), QStringLiteral("LGPL-3.0-only")},
        {QStringLiteral("QCoro"), QStringLiteral("MIT")},
        {QStringLiteral("QtKeychain"), QStringLiteral("BSD-3-Clause")},
        {QStringLiteral("JSON for Modern C++"), QStringLiteral("MIT")},
        {QStringLiteral("libqrencode"), QStringLiteral("LGPL-2.1-or-later")},
        {QStringLiteral("ZXing-C++"), QStringLiteral("Apache-2.0")},
        {QStringLiteral("ICU"), QStringLiteral("Unicode-3.0")},
        {QStringLiteral("OpenSSL"), QStringLiteral("Apache-2.0")},
        {QStringLiteral("Inter"), QStringLiteral("OFL-1.1")},
    };
    return libraries;
}
