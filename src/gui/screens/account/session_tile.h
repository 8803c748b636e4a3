#pragma once

#include "controlplane/records/device_session.h"

#include <QDateTime>
#include <QWidget>

class AccountRow;
class IconButton;

// One sign-in to the account: the kind of device its user agent names, its label (or the words
// for an unknown one), the user agent, the IP address and how long ago it was last used (or
// created, when never used), and a button that asks to end it.
class SessionTile final : public QWidget
{
    Q_OBJECT

public:
    explicit SessionTile(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(SessionTile)

    // The kit icon for the device a user agent names.
    static QString _platformIcon(const QString &userAgent);

    void setSession(const DeviceSession &session, const QDateTime &now);
    const DeviceSession &session() const { return m_session; }
    QString shownLabel() const;
    AccountRow *row() const { return m_row; }
    IconButton *endButton() const { return m_end; }

signals:
    void endRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    AccountRow *m_row;
    IconButton *m_end;
    DeviceSession m_session;
    QDateTime m_now;
};
