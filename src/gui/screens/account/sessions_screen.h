#pragma once

#include "controlplane/records/device_session.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <exception>

class AppBar;
class AppScope;
class IconButton;
class ListPageBody;
class SessionTile;

// The account's sessions as the control plane reports them (one per sign-in), each of which can
// be ended, and the approval of another device's sign-in by scanning its QR code. A failed list
// is shown as such, with Retry, rather than as an account without sessions.
class SessionsScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit SessionsScreen(AppScope &scope, QWidget *parent = nullptr);
    ~SessionsScreen() override;
    Q_DISABLE_COPY_MOVE(SessionsScreen)

    ListPageBody *body() const { return m_body; }
    const QList<SessionTile *> &tiles() const { return m_tiles; }
    IconButton *scanButton() const { return m_scan; }

    QCoro::Task<void> _load();
    QCoro::Task<void> _refresh();
    // Asks, ends the session and loads again.
    QCoro::Task<void> _revoke(DeviceSession session);
    // Scans another device's sign-in code and opens its approval.
    QCoro::Task<void> _addByQr();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showSessions(const QList<DeviceSession> &sessions);

    AppScope &m_scope;
    AppBar *m_appBar;
    IconButton *m_scan;
    IconButton *m_reload;
    ListPageBody *m_body;
    QList<SessionTile *> m_tiles;
    std::exception_ptr m_error;
    quint64 m_generation = 0;
};
