#pragma once

#include "platform/host_channel.h"

#include <QAtomicInt>
#include <QList>
#include <QPair>

// A fresh named channel whose handler records every call, for code that talks to the host.
class RecordingHostChannel final
{
public:
    RecordingHostChannel()
        : m_channel(HostChannel::named(QStringLiteral("test/recording-") +
                                       QString::number(nextId().fetchAndAddRelaxed(1))))
    {
        m_channel.setMethodCallHandler([this](const QString &method, const QVariant &arguments) {
            calls.append({method, arguments});
            return QVariant();
        });
    }
    ~RecordingHostChannel() { m_channel.setMethodCallHandler({}); }
    Q_DISABLE_COPY_MOVE(RecordingHostChannel)

    HostChannel &channel() { return m_channel; }
    // The arguments of every call of `method`, in order.
    QVariantList argumentsOf(const QString &method) const
    {
        QVariantList out;
        for (const auto &call : calls) {
            if (call.first == method)
                out.append(call.second);
        }
        return out;
    }

    QList<QPair<QString, QVariant>> calls;

private:
    static QAtomicInt &nextId()
    {
        static QAtomicInt id;
        return id;
    }

    HostChannel &m_channel;
};
