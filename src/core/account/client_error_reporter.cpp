#include "account/client_error_reporter.h"

#include "account/account_provider.h"
#include "native/core_console.h"
#include "net/http_exchange.h"
#include "net/user_agent.h"

#include <nlohmann/json.hpp>

namespace {
void printFailure(const QString &error)
{
    CoreConsole::print(QStringLiteral("ClientErrorReporter: report failed: ") + error);
}
} // namespace

ClientErrorReporter::ClientErrorReporter(AccountProvider &account,
                                         std::shared_ptr<HttpClient> client,
                                         std::chrono::milliseconds answerLimit)
    : m_account(account)
    , m_client(std::move(client))
    , m_answerLimit(answerLimit)
{
}

QByteArray ClientErrorReporter::reportBody(const QString &message, const QString &serverAddress,
                                           const QString &sni)
{
    nlohmann::ordered_json body;
    body["message"] = message.toStdString();
    if (!serverAddress.isEmpty())
        body["server_addr"] = serverAddress.toStdString();
    if (!sni.isEmpty())
        body["sni"] = sni.toStdString();
    body["client_version"] = UserAgent::value().toStdString();
    body["platform"] = UserAgent::platform().toStdString();
    return QByteArray::fromStdString(body.dump());
}

QCoro::Task<void> ClientErrorReporter::report(QString message, QString serverAddress, QString sni)
{
    const std::optional<QString> serverUrl = m_account.serverUrl();
    const std::optional<Session> session = m_account.session();
    if (!serverUrl || serverUrl->isEmpty() || !session)
        co_return;

    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(*serverUrl + u"/v1/support/client-errors");
    request.setHeader("Content-Type", "application/json");
    // The token as it stands: a report is not worth a refresh, and a rejection is not retried.
    request.setHeader("Authorization", "Bearer " + session->accessToken.toUtf8());
    request.body = reportBody(message, serverAddress, sni);
    // Nothing of this object is touched after the first suspension: the gate may replace the
    // reporter while a report is on its way.
    const auto limit = m_answerLimit;
    try {
        // The answer is ignored; it is read only so that the transfer ends cleanly.
        auto sending = HttpExchange::run(m_client, std::move(request), limit);
        co_await std::move(sending);
    } catch (const HttpClientError &error) {
        printFailure(error.code() == QNetworkReply::TimeoutError
                         ? QStringLiteral("no answer within %1 ms").arg(limit.count())
                         : error.message());
    } catch (const std::exception &error) {
        printFailure(QString::fromUtf8(error.what()));
    } catch (...) {
        printFailure(QStringLiteral("unknown error"));
    }
}
