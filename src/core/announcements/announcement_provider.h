#pragma once

#include "account/signed_in_poller.h"
#include "announcements/announcement.h"
#include "announcements/announcement_service.h"
#include "platform/app_lifecycle.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccountProvider;

// What the announcement holder needs; empty members mean the real thing.
struct AnnouncementProviderSeams
{
    AppLifecycle *lifecycle = nullptr; // no refresh on resume when null
    std::function<std::shared_ptr<AnnouncementService>(AccountProvider &)> makeService;
    std::chrono::milliseconds pollInterval = std::chrono::seconds(60);
};

// The account's current announcements while signed in: polled, refreshed on each return to the
// foreground, and a dismissed one removed at once.
class AnnouncementProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnouncementProvider)

public:
    explicit AnnouncementProvider(AnnouncementProviderSeams seams = {}, QObject *parent = nullptr);
    ~AnnouncementProvider() override;

    const QList<Announcement> &items() const { return m_items; }
    std::optional<Announcement> top() const;
    QString languageCode() const { return m_language; }
    bool polling() const { return m_poller.polling(); }
    bool observingLifecycle() const { return m_poller.observingLifecycle(); }

    void attachAccount(AccountProvider &account);
    // Fetches and replaces the list; a failure keeps it. Never fails.
    QCoro::Task<void> refresh();
    void setLanguage(const QString &code);
    // Removes the announcement at once; the control plane is told without waiting, and a
    // failure there does not bring it back.
    void dismiss(const QString &id);
    // The lifecycle callback: a return to the foreground refreshes.
    void didChangeAppLifecycleState(AppLifecycleState state);
    void dispose();

signals:
    void changed();

private:
    void _setItems(QList<Announcement> items);

    AnnouncementProviderSeams m_seams;
    QPointer<AccountProvider> m_account;
    std::shared_ptr<AnnouncementService> m_service;
    SignedInPoller m_poller;
    QString m_language = QStringLiteral("en");
    QList<Announcement> m_items;
};
