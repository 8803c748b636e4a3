#pragma once

#include "announcements/announcement.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AnnouncementProvider;
class BannerStrip;
class IconButton;
class LinkOpener;
class StripButton;

// The first announcement of the announcement holder as a strip over the connect screen: its
// title, body, call to action and, for a dismissible one, a close button that dismisses it for
// good. Nothing (no space) while there is none or it has no text. It also tells the holder the
// interface language, so announcements come in it.
class AnnouncementBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnouncementBanner)

public:
    AnnouncementBanner(AnnouncementProvider &announcements, LinkOpener &links,
                       QWidget *parent = nullptr);

    // The announcement shown: the holder's first one, unless its title and body are blank.
    static std::optional<Announcement> shownFrom(const std::optional<Announcement> &top);

    BannerStrip *strip() const { return m_strip; }
    StripButton *ctaButton() const { return m_cta; }
    IconButton *closeButton() const { return m_close; }
    // Opens the call-to-action address; only an https address is opened.
    void _openCta(const QString &address);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void passLanguage();

    QPointer<AnnouncementProvider> m_announcements;
    LinkOpener &m_links;
    BannerStrip *m_strip;
    StripButton *m_cta;
    IconButton *m_close;
    std::optional<Announcement> m_shown;
};
