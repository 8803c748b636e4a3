/*
 * Splits the compiled-in text at commas: "a, ,b" gives a and b. Repeated entries are kept here.
 */
#include "tunnel/server_fronts.h"

#include "tavrin_build_settings.h"

QStringList ServerFronts::list()
{
    return split(QString::fromUtf8(BuildSettings::serverFronts));
}

QStringList ServerFronts::split(QStringView text)
{
    QStringList entries;
    for (const auto part : text.split(u',')) {
        const auto trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            entries.append(trimmed.toString());
    }
    return entries;
}
