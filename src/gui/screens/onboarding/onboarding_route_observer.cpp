/*
 * Keeps one subscription per subscriber and, after each pop, calls back those whose page is now
 * the navigator's current one. Entries leave through unsubscribe() or when the subscriber is
 * destroyed.
 */
#include "screens/onboarding/onboarding_route_observer.h"

#include "widgets/navigator.h"

OnboardingRouteObserver &OnboardingRouteObserver::of(Navigator &navigator)
{
    // Direct children only, so the observer of a navigator nested inside this one is not taken by
    // mistake.
    if (auto *existing =
            navigator.findChild<OnboardingRouteObserver *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new OnboardingRouteObserver(navigator);
}

OnboardingRouteObserver::OnboardingRouteObserver(Navigator &navigator)
    : QObject(&navigator)
    , m_navigator(navigator)
{
    connect(&navigator, &Navigator::popped, this, &OnboardingRouteObserver::popped);
}

void OnboardingRouteObserver::subscribe(QObject *subscriber, QWidget *page,
                                        std::function<void()> onUncovered)
{
    // Subscribing again replaces the earlier entry and its destroyed connection.
    unsubscribe(subscriber);
    const QMetaObject::Connection gone =
        connect(subscriber, &QObject::destroyed, this,
                [this, subscriber] { m_subscriptions.remove(subscriber); });
    m_subscriptions.insert(subscriber, Subscription{page, std::move(onUncovered), gone});
}

void OnboardingRouteObserver::unsubscribe(QObject *subscriber)
{
    const auto it = m_subscriptions.find(subscriber);
    if (it == m_subscriptions.end())
        return;
    disconnect(it->gone);
    m_subscriptions.erase(it);
}

void OnboardingRouteObserver::popped()
{
    QWidget *top = m_navigator.currentPage();
    // Copied: a callback may subscribe or unsubscribe.
    const auto subscriptions = m_subscriptions;
    for (const Subscription &subscription : subscriptions) {
        // The page pointer becomes null when its page is deleted, and such an entry is skipped.
        if (subscription.page && subscription.page == top && subscription.onUncovered)
            subscription.onUncovered();
    }
}
