#pragma once

#include "platform/app_lifecycle.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// The polling of a holder that follows the account: it remembers whether the account had a
// session at the previous attach, polls while signed in and listens for returns to the
// foreground meanwhile. Each tick and each resume calls `refresh`.
class SignedInPoller final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignedInPoller)

public:
    enum class Transition
    {
        none,
        signedIn,  // polling has started; refresh at once
        signedOut, // polling has stopped; clear what was shown
    };

    SignedInPoller(AppLifecycle *lifecycle, std::chrono::milliseconds interval,
                   std::function<void()> refresh, QObject *parent = nullptr);

    Transition attach(bool signedIn);
    void stop();
    bool polling() const { return m_timer != nullptr; }
    bool observingLifecycle() const { return m_observing; }

private:
    void start();
    void onLifecycle(AppLifecycleState state);

    QPointer<AppLifecycle> m_lifecycle;
    std::chrono::milliseconds m_interval;
    std::function<void()> m_refresh;
    std::unique_ptr<QTimer> m_timer;
    bool m_observing = false;
    bool m_signedInBefore = false;
};
