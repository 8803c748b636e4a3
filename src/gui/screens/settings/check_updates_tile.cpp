/*
 * Shows the state of the update check in one clickable row and acts on a tap. The provider's
 * change signal and language changes both lead to refresh, which has UpdateTileLook turn the check
 * state and known update into a subtitle and a trailing mark. A tap goes to activate, which reads
 * the provider afresh instead of relying on what the row displays. Both providers are held through
 * guarded pointers, so the row tolerates their destruction, while the link opener is a plain
 * reference and must outlive it.
 */
#include "screens/settings/check_updates_tile.h"

#include "account/account_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_id.h"
#include "updates/update_provider.h"
#include "updates/update_tile_look.h"
#include "util/async.h"
#include "util/link_rule.h"
#include "widgets/icon_label.h"
#include "widgets/list_tile.h"
#include "widgets/progress_indicator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

CheckUpdatesTile::CheckUpdatesTile(UpdateProvider &updates, AccountProvider &account,
                                   LinkOpener &links, QWidget *parent)
    : QWidget(parent)
    , m_updates(&updates)
    , m_account(&account)
    , m_links(links)
    , m_tile(new ListTile(QString(), QString(), QStringLiteral("system_update")))
    , m_trailing(new QWidget)
    , m_download(new IconLabel(QStringLiteral("download"), 22, Inks::primary))
    , m_spinner(new ProgressIndicator(16))
{
    setObjectName(QStringLiteral("check_updates"));
    m_tile->setObjectName(QStringLiteral("check_updates_tile"));
    m_download->setObjectName(QStringLiteral("check_updates_download"));
    m_spinner->setObjectName(QStringLiteral("check_updates_spinner"));
    // Both marks share one trailing widget; refresh shows at most one of them.
    auto *row = new QHBoxLayout(m_trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_download);
    row->addWidget(m_spinner);
    m_tile->setTrailing(m_trailing);
    m_tile->setClickable(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tile);
    connect(m_tile, &ListTile::clicked, this, &CheckUpdatesTile::activate);
    connect(&updates, &UpdateProvider::changed, this, &CheckUpdatesTile::refresh);
    refresh();
}

void CheckUpdatesTile::activate()
{
    if (!m_updates)
        return;
    const std::optional<UpdateInfo> &info = m_updates->info();
    // Only the presence of update info decides here, not the check state: with none known, a tap
    // starts a check and opens nothing.
    if (!info) {
        startDetached(m_updates->checkNow(), QStringLiteral("update check"));
        return;
    }
    const auto texts = AppLocalizations::current();
    // Only the language part of the locale name is passed on, with "en" when no catalogue is
    // loaded.
    const QString language =
        texts ? LocaleId::fromString(texts->localeName()).language : QStringLiteral("en");
    // With the account provider gone the origin is empty, and downloadLink has to work from the
    // update's own URL.
    const QString origin = m_account ? m_account->webOrigin() : QString();
    const QUrl link = UpdateTileLook::downloadLink(info->url, origin, language);
    // An empty link makes the tap do nothing.
    if (!link.isEmpty())
        openLink(m_links, link, LinkScheme::https);
}

void CheckUpdatesTile::refresh()
{
    const auto texts = AppLocalizations::current();
    // Without texts or provider the row keeps what it last showed.
    if (!texts || !m_updates)
        return;
    const UpdateTileLook look = UpdateTileLook::of(m_updates->checkState(), m_updates->info());
    m_tile->setTitle(texts->updateCheckTitle());
    QString subtitle;
    switch (look.subtitle) {
    case UpdateTileLook::Subtitle::none:
        break;
    case UpdateTileLook::Subtitle::available:
        // A version of "2.1.0" is shown as "v2.1.0".
        subtitle = texts->updateAvailableTitle(u'v' + look.version);
        break;
    case UpdateTileLook::Subtitle::upToDate:
        subtitle = texts->updateUpToDate();
        break;
    case UpdateTileLook::Subtitle::failed:
        subtitle = texts->updateCheckFailed();
        break;
    }
    m_tile->setSubtitle(subtitle);
    m_tile->setAccessibleDescription(subtitle);
    m_download->setVisible(look.trailing == UpdateTileLook::Trailing::download);
    m_spinner->setVisible(look.trailing == UpdateTileLook::Trailing::spinner);
    // For Trailing::none the container is hidden along with both marks.
    m_trailing->setVisible(look.trailing != UpdateTileLook::Trailing::none);
}

void CheckUpdatesTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}
