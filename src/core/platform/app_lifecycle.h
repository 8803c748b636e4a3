#pragma once

#include <QObject>

// The application's lifecycle as the host reports it.
enum class AppLifecycleState
{
    resumed,
    inactive,
    hidden,
    paused,
    detached
};

// The source of lifecycle changes. The real source follows the GUI application's state and lives
// with the widgets; the core only listens.
class AppLifecycle : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLifecycle)

public:
    ~AppLifecycle() override = default;

signals:
    void stateChanged(AppLifecycleState state);

protected:
    explicit AppLifecycle(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
};
