#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <memory>

class HostChannel;
class LogindSleepSource;

// Feeds the system channel from the host: window activation ("didBecomeActive") from the
// application state, and sleep/resume from logind on Linux or power broadcasts on Windows.
class HostEventBridge final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit HostEventBridge(HostChannel &channel, QObject *parent = nullptr);
    ~HostEventBridge() override;
    Q_DISABLE_COPY_MOVE(HostEventBridge)

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    HostChannel &m_channel;
    std::unique_ptr<LogindSleepSource> m_logind;
};
