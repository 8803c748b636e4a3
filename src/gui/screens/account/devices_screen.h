#pragma once

#include "controlplane/records/tunnel_device.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <exception>

class AppBar;
class AppScope;
class DeviceTile;
class IconButton;
class ListPageBody;

// The tunnel devices the control plane has registered for the account, each with when it was
// last seen and a way to remove its record (the device registers again at its next connection).
// A failed list is shown as such, with Retry; pulling down or Refresh loads it again.
class DevicesScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit DevicesScreen(AppScope &scope, QWidget *parent = nullptr);
    ~DevicesScreen() override;
    Q_DISABLE_COPY_MOVE(DevicesScreen)

    ListPageBody *body() const { return m_body; }
    const QList<DeviceTile *> &tiles() const { return m_tiles; }

    // Begins a load; completes when it has ended. The newest load begun is the one shown.
    QCoro::Task<void> _load();
    QCoro::Task<void> _refresh();
    // Asks, removes the record and loads again.
    QCoro::Task<void> _remove(TunnelDevice device);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showDevices(const QList<TunnelDevice> &devices);

    AppScope &m_scope;
    AppBar *m_appBar;
    IconButton *m_reload;
    ListPageBody *m_body;
    QList<DeviceTile *> m_tiles;
    std::exception_ptr m_error;
    quint64 m_generation = 0;
};
