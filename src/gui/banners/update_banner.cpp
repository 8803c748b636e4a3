/*
 * Keeps one strip in step with the update provider. The provider's signal and changes of language
 * or style all lead to refresh(), which reads the offered build afresh and shows or hides the
 * banner. A tap reads the build again and hands its address to _open(), which falls back to the
 * web site's page when there is none. "Later" only tells the provider; the banner itself changes
 * when the provider signals.
 */
#include "banners/update_banner.h"

#include "account/account_provider.h"
#include "banners/banner_palette.h"
#include "banners/banner_strip.h"
#include "banners/banner_visibility.h"
#include "banners/strip_button.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_id.h"
#include "theme/theme.h"
#include "updates/update_provider.h"
#include "util/link_rule.h"

#include <QEvent>
#include <QVBoxLayout>

UpdateBanner::UpdateBanner(UpdateProvider &updates, AccountProvider &account, LinkOpener &links,
                           QWidget *parent)
    : QWidget(parent)
    , m_updates(&updates)
    , m_account(&account)
    , m_links(links)
    , m_strip(new BannerStrip(QStringLiteral("update_banner_strip")))
{
    setObjectName(QStringLiteral("update_banner"));
    m_strip->setBodySingleLine(true);
    m_strip->setTapFocusable(true);
    m_later = m_strip->addButton(QStringLiteral("update_later"));
    connect(m_later, &QAbstractButton::clicked, this, [this] {
        if (m_updates)
            m_updates->snooze();
    });
    connect(m_strip, &BannerStrip::tapped, this, [this] {
        // Asked at the moment of the tap, so the address belongs to the build offered now. The
        // pointer is null once the provider is destroyed.
        const std::optional<UpdateInfo> info = m_updates ? m_updates->bannerInfo() : std::nullopt;
        if (info)
            _open(info->url);
    });
    setTabOrder(m_strip, m_later);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_strip);
    connect(&updates, &UpdateProvider::changed, this, &UpdateBanner::refresh);
    refresh();
}

QString UpdateBanner::downloadAddress(const QString &address, const QString &webOrigin,
                                      const QString &languageCode)
{
    if (!address.isEmpty())
        return address;
    // The slash is added here, so the origin must come without one at its end: with the code "de"
    // the path is /de/download.
    return webOrigin + u'/' + languageCode + QStringLiteral("/download");
}

void UpdateBanner::_open(const QString &address)
{
    const auto texts = AppLocalizations::of(this);
    const QString language =
        texts ? LocaleId::fromString(texts->localeName()).language : QStringLiteral("en");
    const QString origin = m_account ? m_account->webOrigin() : QString();
    // An empty origin leaves a relative address such as /en/download, which passes the check
    // below; the demand for https goes along to openLink().
    const QUrl url(downloadAddress(address, origin, language).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return;
    openLink(m_links, url, LinkScheme::https);
}

void UpdateBanner::refresh()
{
    const std::optional<UpdateInfo> info = m_updates ? m_updates->bannerInfo() : std::nullopt;
    // Comes before the early return, so that the banner also hides when the build is withdrawn.
    setBannerShown(this, info.has_value());
    const auto texts = AppLocalizations::of(this);
    if (!info || !texts)
        return;
    m_strip->setLook(BannerPalette::update(Theme::current()));
    const QString title = texts->updateAvailableTitle(u'v' + info->version);
    const QString subtitle = texts->updateBannerSubtitle();
    m_strip->setTitle(title);
    m_strip->setBody(subtitle);
    m_strip->setAccessibleName(title);
    m_strip->setAccessibleDescription(subtitle);
    m_later->setText(texts->updateLater());
    m_later->setAccessibleName(texts->updateLater());
}

void UpdateBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The look is taken from the theme and the texts from the language, so either change needs a
    // full refresh.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::StyleChange)
        refresh();
}
