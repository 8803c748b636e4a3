#include "platform/host_channel.h"

#include <QHash>

#include <memory>

HostChannel::HostChannel(QString name)
    : m_name(std::move(name))
{
}

HostChannel &HostChannel::named(const QString &name)
{
    // Channels live for the whole process, like the host bindings that feed them.
    static QHash<QString, std::shared_ptr<HostChannel>> channels;
    auto &slot = channels[name];
    if (!slot)
        slot.reset(new HostChannel(name));
    return *slot;
}

void HostChannel::setMethodCallHandler(Handler handler)
{
    m_handler = std::move(handler);
}

QVariant HostChannel::invokeMethod(const QString &method, const QVariant &arguments)
{
    if (!m_handler)
        return {};
    return m_handler(method, arguments);
}
