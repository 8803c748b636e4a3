#pragma once

#include <QString>

// The input rule of an anonymous account's number: upper case, base32 letters and digits only
// (A–Z, 2–7), at most eight, with a "-" after the fourth when there are more.
class AccountNumberFormatter final
{
public:
    static QString format(const QString &text);
};
