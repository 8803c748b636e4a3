#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>

class PreferenceStore;

// Which guided-tour steps the user has seen and whether a tour was ever finished or skipped.
// Survives restarts through the preference store.
class OnboardingProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingProvider)

public:
    static inline const QString seenStepsKey = QStringLiteral("tavrin.onboarding.seen_steps");
    static inline const QString completedKey = QStringLiteral("tavrin.onboarding.completed");

    // The fixed order of the tour's steps.
    static QStringList tourOrder();

    // Starts reading the store on the next turn of the event loop.
    explicit OnboardingProvider(PreferenceStore &preferences, QObject *parent = nullptr);

    // In insertion order, without repeats.
    QStringList seen() const { return m_seen; }
    bool completed() const { return m_completed; }
    bool loaded() const { return m_loaded; }

    // The tour-order steps not yet seen, in tour order.
    QStringList pendingFrom() const;

    // Memory changes and observers hear of it before the writes; a failed write reaches the
    // caller.
    QCoro::Task<void> markSeen(QStringList ids);
    // Forgets the seen steps; `completed` stays as it is, in memory and in the store.
    QCoro::Task<void> replay();

    QCoro::Task<void> _load();

signals:
    void changed();

private:
    PreferenceStore &m_preferences;
    QStringList m_seen;
    bool m_completed = false;
    bool m_loaded = false;
};
