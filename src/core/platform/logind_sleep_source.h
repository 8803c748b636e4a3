#pragma once

#include <QObject>

class HostChannel;

// Linux host side of the system channel: logind's PrepareForSleep signal on the system bus
// becomes "willSleep" (going down) and "wake" (coming back). Without a system bus it does nothing.
class LogindSleepSource final : public QObject
{
    Q_OBJECT

public:
    explicit LogindSleepSource(HostChannel &channel, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(LogindSleepSource)

    bool isListening() const { return m_listening; }

private slots:
    void onPrepareForSleep(bool goingDown);

private:
    HostChannel &m_channel;
    bool m_listening = false;
};
