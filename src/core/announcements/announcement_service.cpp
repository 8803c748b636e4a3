/*
 * Talks to the announcement endpoints for the signed-in account. A request first passes ready(),
 * then goes out through AuthorizedExchange, which is given check() to turn a refused reply into an
 * ApiException. fetch() hands the accepted body to _parseList(), while dismiss() drops the body
 * and just finishes. The account is held by a QPointer, so a destroyed one counts as not ready.
 */
#include "announcements/announcement_service.h"

#include "account/account_provider.h"
#include "account/authorized_exchange.h"
#include "controlplane/account_service.h"
#include "controlplane/api_exception.h"
#include "net/network_http_client.h"
#include "util/record_fields.h"

using Json = nlohmann::ordered_json;

AnnouncementService::AnnouncementService(AccountProvider &account,
                                         std::shared_ptr<HttpClient> client,
                                         std::chrono::milliseconds limit)
    : m_account(&account)
    , m_client(client ? std::move(client) : std::make_shared<NetworkHttpClient>())
    , m_limit(limit)
{
}

bool AnnouncementService::ready() const
{
    // The order matters: the pointer is tested before it is followed, and callers dereference
    // serverUrl() only after this has returned true.
    return m_account && m_account->hasServerUrl() && m_account->session().has_value();
}

void AnnouncementService::check(const HttpExchange::Reply &reply)
{
    // Tested before the general case, which would otherwise name it "http_401"; a refused 503
    // becomes "http_503".
    if (reply.status == 401)
        throw ApiException(QStringLiteral("unauthorized"), 401);
    if (!reply.ok())
        throw ApiException(QStringLiteral("http_%1").arg(reply.status), reply.status);
}

QCoro::Task<QList<Announcement>> AnnouncementService::fetch(QString languageCode)
{
    if (!ready())
        co_return QList<Announcement>{};
    HttpRequest request;
    request.url = QUrl(*m_account->serverUrl() + QStringLiteral("/v1/me/announcements"));
    // An empty code sends no lang parameter at all, not an empty one.
    if (!languageCode.isEmpty())
        request.url.setQuery(QStringLiteral("lang=") + AccountService::formEncode(languageCode));
    auto sending = AuthorizedExchange::run(*m_account, m_client, std::move(request), m_limit,
                                           &AnnouncementService::check);
    const HttpExchange::Reply reply = co_await std::move(sending);
    co_return _parseList(reply.body);
}

QList<Announcement> AnnouncementService::_parseList(const QByteArray &body)
{
    const Json json = RecordFields::parseObject(body, "Announcements");
    const Json *list = RecordFields::list(json, "Announcements", "announcements");
    QList<Announcement> out;
    // A body in which no list is found counts as no announcements, not as an error.
    if (!list)
        return out;
    for (const Json &item : *list)
        out.append(Announcement::fromJson(item));
    return out;
}

QCoro::Task<void> AnnouncementService::dismiss(QString id)
{
    if (!ready())
        co_return;
    HttpRequest request;
    request.method = "POST";
    // The id is the server's, but it must not change the path: one encoded segment.
    request.url = QUrl(*m_account->serverUrl() + QStringLiteral("/v1/me/announcements/") +
                       AccountService::pathSegment(id) + QStringLiteral("/dismiss"));
    auto sending = AuthorizedExchange::run(*m_account, m_client, std::move(request), m_limit,
                                           &AnnouncementService::check);
    co_await std::move(sending);
}
