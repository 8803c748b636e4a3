#pragma once

#include "controlplane/records/tunnel_device.h"

#include <QDateTime>
#include <QWidget>

class AccountRow;
class AppLocalizations;
class IconButton;

// One tunnel device of the account: its name (or the words for an unnamed one), how long ago it
// was last seen, and a button that asks to remove its record.
class DeviceTile final : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceTile(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(DeviceTile)

    // How long ago `time` was, in the current language, as of `now`.
    static QString _humanDelta(const AppLocalizations &texts, const QDateTime &now,
                               const QDateTime &time);

    void setDevice(const TunnelDevice &device, const QDateTime &now);
    const TunnelDevice &device() const { return m_device; }
    // The name shown: the device's, or the words for an unnamed device.
    QString shownName() const;
    AccountRow *row() const { return m_row; }
    IconButton *removeButton() const { return m_remove; }

signals:
    void removeRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    AccountRow *m_row;
    IconButton *m_remove;
    TunnelDevice m_device;
    QDateTime m_now;
};
