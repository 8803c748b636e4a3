#pragma once

#include "updates/update_check_state.h"
#include "updates/update_info.h"

#include <QString>
#include <QUrl>

#include <optional>

// What the settings' update tile shows for the update holder's state, and where its tap leads.
struct UpdateTileLook
{
    enum class Subtitle
    {
        none,
        available, // the newer build's version
        upToDate,
        failed
    };
    enum class Trailing
    {
        none,
        download,
        spinner
    };

    Subtitle subtitle = Subtitle::none;
    Trailing trailing = Trailing::none;
    QString version; // of the newer build, when there is one

    // `info` is the newer build the holder knows of, if any.
    static UpdateTileLook of(UpdateCheckState state, const std::optional<UpdateInfo> &info);

    // The page a tap opens for a build served with `served`: that address only when it is an
    // https address, else the web site's download page in `language`; empty when neither is.
    static QUrl downloadLink(const QString &served, const QString &webOrigin,
                             const QString &language);

    bool operator==(const UpdateTileLook &) const = default;
};
