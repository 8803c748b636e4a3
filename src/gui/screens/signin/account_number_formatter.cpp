/*
 * Upper-cases before filtering, so lower-case letters survive, and truncates before adding the
 * dash: "abcd-efgh9" becomes "ABCD-EFGH".
 */
#include "screens/signin/account_number_formatter.h"

#include <QRegularExpression>

QString AccountNumberFormatter::format(const QString &text)
{
    static const QRegularExpression notBase32(QStringLiteral("[^A-Z2-7]"));
    QString kept = text.toUpper();
    kept.remove(notBase32);
    kept.truncate(8);
    // Exactly four characters get no dash, so deleting back past it works.
    if (kept.size() > 4)
        kept.insert(4, QLatin1Char('-'));
    return kept;
}
