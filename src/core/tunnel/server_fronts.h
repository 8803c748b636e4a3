#pragma once

#include <QStringList>
#include <QStringView>

// The built-in control-plane fronts, compiled in as one comma-separated text.
class ServerFronts final
{
public:
    // Entries of the built-in text, trimmed, empty ones dropped, order kept.
    static QStringList list();
    // The same rule for any comma-separated text.
    static QStringList split(QStringView text);
};
