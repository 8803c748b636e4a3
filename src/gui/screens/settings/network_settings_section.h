#pragma once

#include <QCoroTask>
#include <QFrame>

class SettingsTile;
class TunnelProvider;

// The network card of the settings: the tunnel's DNS upstream (a preset or a typed resolver)
// and the switch that turns IPv6 off while the tunnel runs. It keeps nothing itself: it shows
// the tunnel holder and follows its changes.
class NetworkSettingsSection final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkSettingsSection)

public:
    explicit NetworkSettingsSection(TunnelProvider &tunnel, QWidget *parent = nullptr);

    // Opens the DNS sheet; completes when it is closed.
    QCoro::Task<void> _showDnsPicker();

    SettingsTile *dnsTile() const { return m_dns; }
    SettingsTile *ipv6Tile() const { return m_ipv6; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refresh();

    TunnelProvider &m_tunnel;
    SettingsTile *m_dns;
    SettingsTile *m_ipv6;
};
