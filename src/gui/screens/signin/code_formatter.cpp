/*
 * Removes everything but 0–9 before cutting to six, so "12 34-567" gives "123456".
 */
#include "screens/signin/code_formatter.h"

#include <QRegularExpression>

QString CodeFormatter::format(const QString &text)
{
    static const QRegularExpression notDigits(QStringLiteral("[^0-9]"));
    QString digits = text;
    digits.remove(notDigits);
    return digits.left(6);
}
