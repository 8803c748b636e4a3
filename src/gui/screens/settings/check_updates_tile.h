#pragma once

#include <QPointer>
#include <QWidget>

class AccountProvider;
class IconLabel;
class LinkOpener;
class ListTile;
class ProgressIndicator;
class UpdateProvider;

// The about block's update row: checks at once when tapped, or, once a newer build is known,
// opens its download page. Follows the update holder.
class CheckUpdatesTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckUpdatesTile)

public:
    CheckUpdatesTile(UpdateProvider &updates, AccountProvider &account, LinkOpener &links,
                     QWidget *parent = nullptr);

    // What a tap does, in any state.
    void activate();
    ListTile *tile() const { return m_tile; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<UpdateProvider> m_updates;
    QPointer<AccountProvider> m_account;
    LinkOpener &m_links;
    ListTile *m_tile;
    QWidget *m_trailing;
    IconLabel *m_download;
    ProgressIndicator *m_spinner;
};
