/*
 * Keeps a strip in step with the first item of an announcement holder. refresh() fills the strip:
 * it copies the item into m_shown, and the button handlers act on that copy. It runs at
 * construction, on the holder's changed signal and on a language or style change. Data flows back
 * too: passLanguage() gives the holder the interface language, and the close button sends a
 * dismissal. The holder sits behind a QPointer, so once it is gone refresh() finds nothing to
 * show.
 */
#include "banners/announcement_banner.h"

#include "announcements/announcement_provider.h"
#include "banners/banner_palette.h"
#include "banners/banner_strip.h"
#include "banners/banner_visibility.h"
#include "banners/render_banner_with_close.h"
#include "banners/strip_button.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_id.h"
#include "theme/theme.h"
#include "util/link_rule.h"
#include "widgets/icon_button.h"
#include "widgets/label.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

AnnouncementBanner::AnnouncementBanner(AnnouncementProvider &announcements, LinkOpener &links,
                                       QWidget *parent)
    : QWidget(parent)
    , m_announcements(&announcements)
    , m_links(links)
    , m_strip(new BannerStrip(QStringLiteral("announcement")))
{
    setObjectName(QStringLiteral("announcement_banner"));
    m_cta = m_strip->addButton(QStringLiteral("announcement_cta"));
    connect(m_cta, &QAbstractButton::clicked, this, [this] {
        if (m_shown)
            _openCta(m_shown->ctaUrl);
    });
    m_close = new IconButton(QStringLiteral("close"), QString(), 18);
    m_close->setObjectName(QStringLiteral("announcement_close"));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (!m_shown || !m_announcements)
            return;
        // A copy: the dismissal shows the next announcement, which replaces m_shown.
        const QString id = m_shown->id;
        m_announcements->dismiss(id);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_strip);
    // Where the overlay puts the close button of the other banners, over the card's corner.
    m_close->setParent(this);
    m_close->raise();
    // A tab order needs both buttons in one window, so this comes after the layout and setParent()
    // have put them there.
    setTabOrder(m_cta, m_close);
    connect(&announcements, &AnnouncementProvider::changed, this, &AnnouncementBanner::refresh);
    // The holder learns the language before the first refresh() reads from it.
    passLanguage();
    refresh();
}

// Only whitespace in both fields counts as blank: a title of two spaces with the body "Hi" is
// still shown.
std::optional<Announcement> AnnouncementBanner::shownFrom(const std::optional<Announcement> &top)
{
    if (!top || (top->title.trimmed().isEmpty() && top->body.trimmed().isEmpty()))
        return std::nullopt;
    return top;
}

void AnnouncementBanner::refresh()
{
    m_shown = m_announcements ? shownFrom(m_announcements->top()) : std::nullopt;
    setBannerShown(this, m_shown.has_value());
    if (!m_shown)
        return;
    const Announcement &a = *m_shown;
    const BannerPalette palette = BannerPalette::forAnnouncement(a.style, Theme::current());
    m_strip->setLook(palette);
    m_strip->setTitle(a.title);
    m_strip->setBody(a.body);
    m_cta->setText(a.ctaLabel);
    m_cta->setAccessibleName(a.ctaLabel);
    // A label without an address, or an address without a label, gives no button.
    m_cta->setVisible(!a.ctaUrl.isEmpty() && !a.ctaLabel.isEmpty());
    // Qt's own translation of its standard Close button, as the platform theme names it.
    const QString close = QCoreApplication::translate("QPlatformTheme", "Close");
    m_close->setToolTip(close);
    m_close->setAccessibleName(close);
    m_close->setIconInk(palette.foreground);
    m_close->setVisible(a.dismissible);
}

void AnnouncementBanner::_openCta(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // Strict parsing leaves a malformed address invalid instead of repairing it, so it stops here.
    if (!url.isValid() || url.isEmpty())
        return;
    openLink(m_links, url, LinkScheme::https); // a refusal or a failed launch shows nothing
}

void AnnouncementBanner::passLanguage()
{
    const auto texts = AppLocalizations::of(this);
    if (texts && m_announcements)
        m_announcements->setLanguage(LocaleId::fromString(texts->localeName()).language);
}

// The close button is outside the layout, so each resize has to place it by hand.
void AnnouncementBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize button = m_close->sizeHint();
    m_close->setGeometry(QRect(RenderBannerWithClose::closePosition(size(), button), button));
    m_close->raise();
}

void AnnouncementBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        passLanguage();
        refresh();
    } else if (event->type() == QEvent::StyleChange) {
        // The palette's colours are worked out from the current theme, so a new style needs them
        // taken again.
        refresh();
    }
}
