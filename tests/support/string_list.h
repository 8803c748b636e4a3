#pragma once

#include <QStringList>

#include <initializer_list>

// A QStringList from UTF-8 literals, for test expectations under QT_NO_CAST_FROM_ASCII.
inline QStringList strings(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}
