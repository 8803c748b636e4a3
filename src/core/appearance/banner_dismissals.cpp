/*
 * Keeps the set of closed banner ids and empties it when the application comes back from the
 * background. Lifecycle changes only set or consume m_backgrounded; restoreAll() does the clearing
 * and signals it.
 */
#include "appearance/banner_dismissals.h"

BannerDismissals::BannerDismissals(AppLifecycle *lifecycle, QObject *parent)
    : QObject(parent)
{
    if (lifecycle)
        connect(lifecycle, &AppLifecycle::stateChanged, this,
                &BannerDismissals::didChangeAppLifecycleState);
}

void BannerDismissals::dismiss(const QString &id)
{
    if (m_dismissed.contains(id))
        return;
    m_dismissed.insert(id);
    emit changed();
}

void BannerDismissals::restoreAll()
{
    if (m_dismissed.isEmpty())
        return;
    m_dismissed.clear();
    emit changed();
}

void BannerDismissals::didChangeAppLifecycleState(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
        m_backgrounded = true;
        break;
    case AppLifecycleState::resumed:
        if (m_backgrounded) {
            // Cleared first, so slots run by restoreAll() already see backgrounded() as false;
            // hidden, paused, resumed restores once.
            m_backgrounded = false;
            restoreAll();
        }
        break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::detached:
        break;
    }
}
