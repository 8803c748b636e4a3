#include "updates/update_tile_look.h"

#include "util/link_rule.h"

UpdateTileLook UpdateTileLook::of(UpdateCheckState state, const std::optional<UpdateInfo> &info)
{
    UpdateTileLook look;
    switch (state) {
    case UpdateCheckState::checking:
        look.trailing = Trailing::spinner;
        return look;
    case UpdateCheckState::upToDate:
        look.subtitle = Subtitle::upToDate;
        return look;
    case UpdateCheckState::error:
        look.subtitle = Subtitle::failed;
        return look;
    case UpdateCheckState::idle:
    case UpdateCheckState::available:
        // A later automatic check may have found no newer build any more: the tile then reads
        // as it did before any check, and a tap checks again.
        if (info) {
            look.subtitle = Subtitle::available;
            look.trailing = Trailing::download;
            look.version = info->version;
        }
        return look;
    }
    return look;
}

QUrl UpdateTileLook::downloadLink(const QString &served, const QString &webOrigin,
                                  const QString &language)
{
    const QUrl direct = openableLink(served.trimmed(), LinkScheme::https);
    if (!direct.isEmpty())
        return direct;
    if (webOrigin.isEmpty())
        return {};
    return openableLink(webOrigin + u'/' + language + QStringLiteral("/download"),
                        LinkScheme::https);
}
