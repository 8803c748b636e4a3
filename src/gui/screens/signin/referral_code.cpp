/*
 * Pure string and number helpers that hold no state.
 */
#include "screens/signin/referral_code.h"

#include <QRegularExpression>

#include <cmath>

QString ReferralCode::filter(const QString &text)
{
    static const QRegularExpression disallowed(QStringLiteral("[^A-Za-z0-9_-]"));
    QString kept = text;
    kept.remove(disallowed);
    return kept;
}

QString ReferralCode::normalized(const QString &text)
{
    return text.trimmed().toUpper();
}

bool ReferralCode::valid(const QString &text)
{
    const qsizetype length = text.trimmed().size();
    // An empty code passes because the code is optional; "abc" (3) fails and "abcd" (4) passes.
    return length == 0 || (length >= 4 && length <= 32);
}

QString ReferralCode::formatPct(double percent)
{
    // 10.0 equals its floor and gives "10"; 12.5 has the floor 12 and gives "12.5".
    if (std::floor(percent) == percent)
        return QString::number(percent, 'f', 0);
    return QString::number(percent, 'f', 1);
}
