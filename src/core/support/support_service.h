#pragma once

#include "net/http_client.h"
#include "net/http_exchange.h"
#include "support/support_context.h"
#include "support/support_submit_result.h"
#include "support/support_ticket_summary.h"
#include "support/support_ticket_thread.h"
#include "support/support_type.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccountProvider;

// The client of the control plane's support API. It keeps no state: before every request it
// reads the account holder's address and session, and every authenticated request goes through
// the holder's access wrapper. Cheap to make; any number of operations may run at once.
class SupportService final
{
    Q_DISABLE_COPY_MOVE(SupportService)

public:
    static constexpr std::chrono::milliseconds requestLimit = std::chrono::seconds(15);
    static constexpr int logTailLines = 500;

    struct Seams
    {
        std::shared_ptr<HttpClient> client; // the user-agent client when null
        // The file whose tail goes with a ticket; the native core's log when empty.
        std::function<std::optional<QString>()> logPath;
        std::chrono::milliseconds limit = requestLimit;
    };

    explicit SupportService(AccountProvider &account);
    SupportService(AccountProvider &account, Seams seams);

    // 0 without an address or a session, and then nothing is sent.
    QCoro::Task<int> getUnreadCount();
    // These three raise SupportNotLoggedIn without an address or a session.
    QCoro::Task<QList<SupportTicketSummary>> listMyTickets();
    QCoro::Task<SupportTicketThread> getTicket(QString ticketId);
    QCoro::Task<void> postMessage(QString ticketId, QString text);
    // Never fails. An anonymous ticket goes without the access token and without what identifies
    // the account in its context.
    QCoro::Task<SupportSubmitResult> submitTicket(bool anonymous, bool attachLogs,
                                                  SupportContext context, QString description,
                                                  SupportType type);

    // The prefix, a blank and the description with its white space collapsed, cut to 80 UTF-16
    // units; the whole cut to 200.
    static QString _subjectFor(SupportType type, const QString &description);
    // The native core's log, which the log viewer shows; nothing without an app-data folder.
    static std::optional<QString> _logPath();
    // The last lines of the file joined by "\n", with secrets masked; nothing when the file is
    // missing, unreadable or not UTF-8. Read on a worker.
    static QCoro::Task<std::optional<QString>> _readDesktopLogTail(QString path);
    // The "count" of an unread-count answer, held inside the range of int.
    static int _unreadCountOf(const QByteArray &body);
    // The number of a filing's answer: an integer, or another number truncated; else none.
    static std::optional<qint64> _submittedNumber(const QByteArray &body);

private:
    bool ready() const;
    // The request to base URL + path, with the bearer token when given and a JSON body when
    // there is one.
    HttpRequest request(QByteArray method, const QString &path,
                        std::optional<QByteArray> body) const;
    // Sends `request` inside the access wrapper; 2xx gives the body, 401 raises ApiException
    // "unauthorized", any other status SupportHttpError.
    QCoro::Task<QByteArray> authorized(HttpRequest request);
    static void check(const HttpExchange::Reply &reply);

    QPointer<AccountProvider> m_account;
    Seams m_seams;
};
