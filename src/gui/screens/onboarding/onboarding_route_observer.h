#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class Navigator;
class QWidget;

// Watches the pages of one navigator for the guided tour: tells each subscribed view when the
// page directly above its own page leaves, so that its page is on top again. Made on first use,
// one per navigator (a window has one), and lives as long as the navigator.
class OnboardingRouteObserver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingRouteObserver)

public:
    static OnboardingRouteObserver &of(Navigator &navigator);

    // `onUncovered` runs whenever `page` becomes the top page again through a pop; until
    // `subscriber` unsubscribes or goes.
    void subscribe(QObject *subscriber, QWidget *page, std::function<void()> onUncovered);
    void unsubscribe(QObject *subscriber);

private:
    explicit OnboardingRouteObserver(Navigator &navigator);
    void popped();

    struct Subscription
    {
        QPointer<QWidget> page;
        std::function<void()> onUncovered;
        QMetaObject::Connection gone;
    };

    Navigator &m_navigator;
    QHash<QObject *, Subscription> m_subscriptions;
};
