#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// A named in-process message channel between the host side (the code that receives the operating
// system's notifications) and the client. The host calls methods; the client's one handler
// answers each call. Tests play the host by calling invokeMethod themselves.
class HostChannel final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<QVariant(const QString &method, const QVariant &arguments)>;

    // The process-wide channel of that name, created on first use.
    static HostChannel &named(const QString &name);

    QString name() const { return m_name; }

    // Replaces the handler; an empty handler leaves calls unanswered.
    void setMethodCallHandler(Handler handler);
    bool hasHandler() const { return static_cast<bool>(m_handler); }

    // Host side: delivers a call to the handler and returns its answer (invalid when none).
    QVariant invokeMethod(const QString &method, const QVariant &arguments = {});

private:
    explicit HostChannel(QString name);

    QString m_name;
    Handler m_handler;
};
