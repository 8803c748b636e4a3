#pragma once

#include <QPointer>
#include <QWidget>

class AccountProvider;
class BannerStrip;
class LinkOpener;
class StripButton;
class UpdateProvider;

// Offers the newer build of the update holder over the connect screen: a tap (or Enter on the
// focused strip) opens its download, "Later" snoozes its version for good. Nothing (no space)
// while no build is offered.
class UpdateBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateBanner)

public:
    UpdateBanner(UpdateProvider &updates, AccountProvider &account, LinkOpener &links,
                 QWidget *parent = nullptr);

    // The address to open for a build served with `address`: that one, or else the web site's
    // download page in the interface language.
    static QString downloadAddress(const QString &address, const QString &webOrigin,
                                   const QString &languageCode);
    // Opens the download; only an https address is opened, and a failure shows nothing.
    void _open(const QString &address);

    BannerStrip *strip() const { return m_strip; }
    StripButton *laterButton() const { return m_later; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<UpdateProvider> m_updates;
    QPointer<AccountProvider> m_account;
    LinkOpener &m_links;
    BannerStrip *m_strip;
    StripButton *m_later;
};
