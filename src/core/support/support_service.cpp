#include "support/support_service.h"

#include "account/account_provider.h"
#include "account/authorized_exchange.h"
#include "controlplane/account_service.h"
#include "controlplane/api_exception.h"
#include "net/network_http_client.h"
#include "net/user_agent_client.h"
#include "platform/app_data_folder.h"
#include "support/log_redaction.h"
#include "support/support_fields.h"
#include "support/support_http_error.h"
#include "support/support_not_logged_in.h"
#include "util/async.h"
#include "util/record_fields.h"
#include "util/record_format_error.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>

#include <algorithm>
#include <limits>

using Json = nlohmann::ordered_json;

SupportService::SupportService(AccountProvider &account)
    : SupportService(account, Seams{})
{
}

SupportService::SupportService(AccountProvider &account, Seams seams)
    : m_account(&account)
    , m_seams(std::move(seams))
{
    if (!m_seams.client)
        m_seams.client = std::make_shared<UserAgentClient>(std::make_shared<NetworkHttpClient>());
    if (!m_seams.logPath)
        m_seams.logPath = &SupportService::_logPath;
}

bool SupportService::ready() const
{
    return m_account && m_account->hasServerUrl() && m_account->session().has_value();
}

HttpRequest SupportService::request(QByteArray method, const QString &path,
                                    std::optional<QByteArray> body) const
{
    HttpRequest r;
    r.method = std::move(method);
    r.url = QUrl(m_account->serverUrl().value_or(QString()) + path);
    if (body) {
        r.body = *body;
        r.setHeader("Content-Type", "application/json");
    }
    return r;
}

void SupportService::check(const HttpExchange::Reply &reply)
{
    if (reply.status == 401)
        throw ApiException(QStringLiteral("unauthorized"), 401);
    if (!reply.ok())
        throw SupportHttpError(reply.status);
}

QCoro::Task<QByteArray> SupportService::authorized(HttpRequest request)
{
    auto sending = AuthorizedExchange::run(*m_account, m_seams.client, std::move(request),
                                           m_seams.limit, &SupportService::check);
    const HttpExchange::Reply reply = co_await std::move(sending);
    QByteArray body = reply.body;
    co_return body;
}

QCoro::Task<int> SupportService::getUnreadCount()
{
    if (!ready())
        co_return 0;
    auto asking = authorized(request("GET", QStringLiteral("/v1/support/unread-count"), {}));
    const QByteArray body = co_await std::move(asking);
    co_return _unreadCountOf(body);
}

int SupportService::_unreadCountOf(const QByteArray &body)
{
    const Json reply = RecordFields::parseObject(body, "SupportUnreadCount");
    const Json *count = SupportFields::member(reply, "count");
    if (!count || count->is_null())
        return 0;
    if (!count->is_number())
        throw RecordFormatError(QStringLiteral("SupportUnreadCount.count is no number"));
    return int(std::clamp<qint64>(SupportFields::asInt(count), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

QCoro::Task<QList<SupportTicketSummary>> SupportService::listMyTickets()
{
    if (!ready())
        throw SupportNotLoggedIn();
    HttpRequest r = request("GET", QStringLiteral("/v1/support/tickets"), {});
    r.url.setQuery(QStringLiteral("status=all"));
    auto asking = authorized(std::move(r));
    const QByteArray body = co_await std::move(asking);
    const Json reply = RecordFields::parseObject(body, "SupportTickets");
    QList<SupportTicketSummary> out;
    const Json *tickets = RecordFields::list(reply, "SupportTickets", "tickets");
    if (!tickets)
        co_return out;
    for (const Json &t : *tickets)
        out.append(SupportTicketSummary::fromJson(t));
    co_return out;
}

QCoro::Task<SupportTicketThread> SupportService::getTicket(QString ticketId)
{
    if (!ready())
        throw SupportNotLoggedIn();
    auto asking = authorized(request(
        "GET", QStringLiteral("/v1/support/tickets/") + AccountService::pathSegment(ticketId), {}));
    const QByteArray body = co_await std::move(asking);
    SupportTicketThread thread =
        SupportTicketThread::fromJson(RecordFields::parseObject(body, "SupportTicket"));
    co_return thread;
}

QCoro::Task<void> SupportService::postMessage(QString ticketId, QString text)
{
    if (!ready())
        throw SupportNotLoggedIn();
    const Json body{{"body", text.toStdString()}};
    auto sending =
        authorized(request("POST",
                           QStringLiteral("/v1/support/tickets/") +
                               AccountService::pathSegment(ticketId) + QStringLiteral("/messages"),
                           QByteArray::fromStdString(body.dump())));
    co_await std::move(sending);
}

std::optional<qint64> SupportService::_submittedNumber(const QByteArray &body)
{
    try {
        const Json reply = RecordFields::parseObject(body, "SupportSubmit");
        RecordFields::text(reply, "SupportSubmit", "id");
        const Json *number = SupportFields::member(reply, "number");
        if (!number || !number->is_number())
            return std::nullopt;
        return SupportFields::asInt(number);
    } catch (...) {
        return std::nullopt; // an unreadable answer still means the ticket was filed
    }
}

QCoro::Task<SupportSubmitResult> SupportService::submitTicket(bool anonymous, bool attachLogs,
                                                              SupportContext context,
                                                              QString description, SupportType type)
{
    if (!ready())
        co_return SupportSubmitResult{};
    // Everything of the service is taken before the log is read: the screen that made the
    // service may drop it while the ticket is on its way.
    QPointer<AccountProvider> account = m_account;
    const std::shared_ptr<HttpClient> client = m_seams.client;
    const std::chrono::milliseconds limit = m_seams.limit;
    HttpRequest r = request("POST", QStringLiteral("/v1/support/tickets"), QByteArray());
    const std::optional<QString> logPath = attachLogs ? m_seams.logPath() : std::nullopt;

    const SupportContext sent = anonymous ? context.withoutAccount() : context;
    std::optional<QString> logs;
    if (logPath) {
        auto reading = _readDesktopLogTail(*logPath);
        logs = co_await std::move(reading);
    }
    Json body{{"subject", _subjectFor(type, description).toStdString()},
              {"category", supportCategory(type).toStdString()},
              {"body", description.toStdString()}};
    if (anonymous)
        body["anonymous"] = true;
    Json map = Json::object();
    for (const auto &[key, value] : sent.toMap())
        map[key.toStdString()] = value.toStdString();
    if (!map.empty())
        body["context"] = map;
    if (logs && !logs->isEmpty())
        body["logs"] = logs->toStdString();
    r.body = QByteArray::fromStdString(body.dump());
    try {
        QByteArray answer;
        if (anonymous) {
            // The form promises that an anonymous ticket carries nothing of the account.
            auto sending = AuthorizedExchange::runAnonymous(client, std::move(r), limit,
                                                            &SupportService::check);
            const HttpExchange::Reply reply = co_await std::move(sending);
            answer = reply.body;
        } else {
            if (!account)
                co_return SupportSubmitResult{};
            auto sending = AuthorizedExchange::run(*account, client, std::move(r), limit,
                                                   &SupportService::check);
            const HttpExchange::Reply reply = co_await std::move(sending);
            answer = reply.body;
        }
        co_return SupportSubmitResult{true, _submittedNumber(answer)};
    } catch (...) {
        co_return SupportSubmitResult{};
    }
}

namespace {
// The first `units` UTF-16 units, one fewer when the cut would split a surrogate pair: half a
// pair cannot be sent as UTF-8.
QString leftUnits(const QString &text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    if (units > 0 && text.at(units - 1).isHighSurrogate())
        --units;
    return text.left(units);
}
} // namespace

QString SupportService::_subjectFor(SupportType type, const QString &description)
{
    static const QRegularExpression spaces(QStringLiteral(R"(\s+)"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString text = description.trimmed();
    text.replace(spaces, QStringLiteral(" "));
    text = leftUnits(text, 80);
    QString subject = supportSubjectPrefix(type);
    if (text.isEmpty())
        subject += QStringLiteral(" support request");
    else
        subject += u' ' + text;
    return leftUnits(subject, 200);
}

std::optional<QString> SupportService::_logPath()
{
    return AppDataFolder::coreLogFile();
}

QCoro::Task<std::optional<QString>> SupportService::_readDesktopLogTail(QString path)
{
    try {
        auto reading = onWorker([path]() -> std::optional<QString> {
            if (!QFileInfo::exists(path))
                return std::nullopt;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            const QByteArray bytes = file.readAll();
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(bytes);
            if (decoder.hasError())
                return std::nullopt;
            static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
            QStringList lines = text.split(lineEnd);
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast(); // a line end after the last line starts no new line
            if (lines.size() > logTailLines)
                lines = lines.mid(lines.size() - logTailLines);
            for (QString &line : lines)
                line = redactLogLine(line);
            return lines.join(u'\n');
        });
        std::optional<QString> tail = co_await std::move(reading);
        co_return tail;
    } catch (...) {
        co_return std::nullopt;
    }
}
