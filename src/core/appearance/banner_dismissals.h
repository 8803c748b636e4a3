#pragma once

#include "platform/app_lifecycle.h"

#include <QObject>
#include <QSet>
#include <QString>

// The banners the user closed. Kept in memory only: a closed banner stays closed while the
// application stays in the foreground (an inactive spell included) and all of them return once
// the application was hidden or paused and is resumed. Nothing is stored across runs.
class BannerDismissals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BannerDismissals)

public:
    // Follows `lifecycle`'s changes while both exist; without one only dismiss and restoreAll
    // change anything.
    explicit BannerDismissals(AppLifecycle *lifecycle = nullptr, QObject *parent = nullptr);

    bool isHidden(const QString &id) const { return m_dismissed.contains(id); }
    bool backgrounded() const { return m_backgrounded; }

    // Notifies only when the id was not dismissed yet.
    void dismiss(const QString &id);
    // Notifies only when something was dismissed.
    void restoreAll();
    void didChangeAppLifecycleState(AppLifecycleState state);

signals:
    void changed();

private:
    QSet<QString> m_dismissed;
    bool m_backgrounded = false;
};
