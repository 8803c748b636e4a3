/*
 * Asks the update endpoint for a platform's newest build and puts version strings in order.
 * fetchLatest builds the request and runs ask under the time limit; ask turns the response into a
 * status and an optional build, letting parse errors reach the caller. Comparing needs no request:
 * each version is cut down to three numbers, which are compared from left to right.
 */
#include "updates/update_service.h"

#include "controlplane/account_service.h"
#include "net/network_http_client.h"
#include "net/request_limit.h"
#include "net/user_agent_client.h"

#include <QStringList>

#include <algorithm>

UpdateService::UpdateService(QString baseUrl, std::shared_ptr<HttpClient> client,
                             std::chrono::milliseconds limit)
    : m_baseUrl(std::move(baseUrl))
    , m_client(client ? std::move(client)
                      : std::make_shared<UserAgentClient>(std::make_shared<NetworkHttpClient>()))
    , m_limit(limit)
{
}

namespace {
// Holds its own share of the client, so the client outlives both waits even if the service is
// replaced meanwhile.
QCoro::Task<UpdateService::Answer> ask(std::shared_ptr<HttpClient> client, HttpRequest request)
{
    auto sending = client->send(std::move(request));
    HttpResponse response = co_await std::move(sending);
    UpdateService::Answer answer{response.status(), std::nullopt};
    // Returns before the body is read, so an error page that is not JSON yields its status instead
    // of a parse failure.
    if (answer.status != 200)
        co_return answer;
    auto reading = response.readAll();
    const QByteArray body = co_await std::move(reading);
    const auto json = nlohmann::ordered_json::parse(body.toStdString()); // throws for non-JSON
    if (!json.is_object())
        co_return answer;
    UpdateInfo info = UpdateInfo::fromJson(json);
    if (!info.version.isEmpty())
        answer.latest = std::move(info);
    co_return answer;
}
} // namespace

QCoro::Task<UpdateService::Answer> UpdateService::fetchLatest(QString platform)
{
    HttpRequest request;
    request.url = QUrl(m_baseUrl + QStringLiteral("/v1/public/updates/") +
                       AccountService::pathSegment(platform));
    request.setHeader("Accept", "application/json");
    QString message = QStringLiteral("update check timed out after %1 ms").arg(m_limit.count());
    // The limit covers the body too: a head that arrives with a stalled body must not hold the
    // check, which lets no other check start while it runs. The service may go while this runs.
    return RequestLimit::run(
        std::move(request), m_limit, std::move(message),
        [client = m_client](HttpRequest r) { return ask(client, std::move(r)); });
}

std::array<int, 3> UpdateService::_parts(const QString &version)
{
    QString v = version.trimmed();
    // "1.4.0-rc.1+5" loses "+5", then "-rc.1", and gives {1, 4, 0}; a pre-release therefore
    // compares equal to its release.
    for (QChar cut : {u'+', u'-'}) {
        const qsizetype at = v.indexOf(cut);
        if (at >= 0)
            v.truncate(at);
    }
    const QStringList pieces = v.split(QLatin1Char('.'));
    std::array<int, 3> parts{0, 0, 0};
    for (qsizetype i = 0; i < 3 && i < pieces.size(); ++i) {
        bool ok = false;
        const int n = pieces[i].toInt(&ok);
        // Whole numbers only: a sign or anything else around the digits makes the part 0.
        const bool digitsOnly =
            !pieces[i].isEmpty() &&
            std::all_of(pieces[i].cbegin(), pieces[i].cend(), [](QChar c) { return c.isDigit(); });
        // A number too large for int fails the conversion and also counts as 0; "1.x.3" gives {1,
        // 0, 3}.
        parts[size_t(i)] = ok && digitsOnly ? n : 0;
    }
    return parts;
}

int UpdateService::compareVersions(const QString &a, const QString &b)
{
    const auto pa = _parts(a);
    const auto pb = _parts(b);
    for (size_t i = 0; i < 3; ++i) {
        // Parts are never negative, so the subtraction cannot overflow. 1.10.0 against 1.9.5 gives
        // 10 - 9 = 1, where comparing the texts would put 1.9.5 higher.
        if (pa[i] != pb[i])
            return pa[i] - pb[i];
    }
    return 0;
}

bool UpdateService::isNewer(const QString &a, const QString &b)
{
    return compareVersions(a, b) > 0;
}
