#pragma once

#include <QString>

// The input rule of the e-mailed code: ASCII digits only, at most six.
class CodeFormatter final
{
public:
    static QString format(const QString &text);
};
