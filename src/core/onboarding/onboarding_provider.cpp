/*
 * Keeps the tour's progress in memory and mirrors it to the preference store. The constructor
 * queues one load, which fills the memory and sets the loaded flag. Later changes go to memory
 * first, then to observers through changed(), and to the store last.
 */
#include "onboarding/onboarding_provider.h"

#include "platform/preference_store.h"
#include "util/async.h"

#include <QTimer>

QStringList OnboardingProvider::tourOrder()
{
    return {QStringLiteral("referral"), QStringLiteral("connect"), QStringLiteral("location"),
            QStringLiteral("routes"), QStringLiteral("account")};
}

OnboardingProvider::OnboardingProvider(PreferenceStore &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    // Deferred so that whoever made the holder can connect before the first notification.
    QTimer::singleShot(0, this,
                       [this] { startDetached(_load(), QStringLiteral("[onboarding] load")); });
}

QCoro::Task<void> OnboardingProvider::_load()
{
    // Clearing first makes a repeated load end with the stored steps alone.
    m_seen.clear();
    const QStringList stored = m_preferences.stringList(seenStepsKey).value_or(QStringList{});
    for (const QString &id : stored) {
        if (!m_seen.contains(id))
            m_seen.append(id);
    }
    m_completed = m_preferences.boolean(completedKey).value_or(false);
    m_loaded = true;
    // Emitted after all three fields are set, so observers never see loaded() with old progress.
    emit changed();
    co_return;
}

QStringList OnboardingProvider::pendingFrom() const
{
    QStringList pending;
    for (const QString &id : tourOrder()) {
        if (!m_seen.contains(id))
            pending.append(id);
    }
    return pending;
}

QCoro::Task<void> OnboardingProvider::markSeen(QStringList ids)
{
    for (const QString &id : ids) {
        if (!m_seen.contains(id))
            m_seen.append(id);
    }
    // Set even for an empty list of ids.
    m_completed = true;
    emit changed();
    // When this write throws, the next one is not tried, yet memory keeps both changes.
    m_preferences.setValueOrThrow(seenStepsKey, m_seen);
    m_preferences.setValueOrThrow(completedKey, true);
    co_return;
}

QCoro::Task<void> OnboardingProvider::replay()
{
    m_seen.clear();
    emit changed();
    m_preferences.removeOrThrow(seenStepsKey);
    co_return;
}
