#pragma once

#include "announcements/announcement.h"
#include "net/http_client.h"
#include "net/http_exchange.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

class AccountProvider;

// Fetches the account's announcements and reports dismissals, through the account holder's
// access wrapper. Without an address or a session nothing is sent.
class AnnouncementService final
{
    Q_DISABLE_COPY_MOVE(AnnouncementService)

public:
    static constexpr std::chrono::milliseconds requestLimit = std::chrono::seconds(15);

    // Over a plain platform HTTP client unless given one.
    explicit AnnouncementService(AccountProvider &account, std::shared_ptr<HttpClient> client = {},
                                 std::chrono::milliseconds limit = requestLimit);

    // In the server's order; empty without an address or a session. 401 raises ApiException
    // "unauthorized", another refusal ApiException "http_<status>".
    QCoro::Task<QList<Announcement>> fetch(QString languageCode);
    QCoro::Task<void> dismiss(QString id);

    static void check(const HttpExchange::Reply &reply);
    // The announcements of an answer body; RecordFormatError for one that cannot be read.
    static QList<Announcement> _parseList(const QByteArray &body);

private:
    bool ready() const;

    QPointer<AccountProvider> m_account;
    std::shared_ptr<HttpClient> m_client;
    std::chrono::milliseconds m_limit;
};
