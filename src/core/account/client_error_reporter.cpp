#include "account/client_error_reporter.h"

#include "account/account_provider.h"
#include "native/core_console.h"
#include "net/http_client.h"
#include "net/user_agent.h"
#include "util/with_timeout.h"

#include <nlohmann/json.hpp>

namespace {
QCoro::Task<void> sendReport(std::shared_ptr<HttpClient> client, HttpRequest request)
{
    auto sending = client->send(std::move(request));
    HttpResponse response = co_await std::move(sending);
    // The answer is ignored; reading it only lets the transfer finish cleanly.
    auto reading = response.readAll();
    co_await std::move(reading);
}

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
        auto sending = sendReport(m_client, std::move(request));
        const bool answered = co_await withTimeout(std::move(sending), limit);
        if (!answered)
            printFailure(QStringLiteral("no answer within %1 ms").arg(limit.count()));
    } catch (const std::exception &error) {
        printFailure(QString::fromUtf8(error.what()));
    } catch (...) {
        printFailure(QStringLiteral("unknown error"));
    }
}
