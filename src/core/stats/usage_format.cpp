/*
 * Turns a byte count into a short figure by dividing by 1024 until a unit fits.
 */
#include "stats/usage_format.h"

#include <array>

QString UsageFormat::_formatBytes(qint64 n)
{
    if (n < 1)
        return QStringLiteral("0 B");
    static const std::array<QString, 5> units{QStringLiteral("B"), QStringLiteral("KB"),
                                              QStringLiteral("MB"), QStringLiteral("GB"),
                                              QStringLiteral("TB")};
    double v = double(n);
    std::size_t u = 0;
    while (v >= 1024 && u < units.size() - 1) {
        v /= 1024;
        ++u;
    }
    // 1536 gives 1.5 and prints as "1.50 KB"; 9.999 still counts as below 10 and prints as 10.00.
    const int decimals = v >= 100 ? 0 : (v >= 10 ? 1 : 2);
    return QString::number(v, 'f', decimals) + u' ' + units.at(u);
}
