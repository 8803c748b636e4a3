#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

class AccountProvider;
class HttpClient;

// Sends one report of a failed connect to the control plane's support endpoint. Reporting never
// delays or changes the tunnel's own error handling: it never fails and never retries.
class ClientErrorReporter final
{
    Q_DISABLE_COPY_MOVE(ClientErrorReporter)

public:
    static constexpr std::chrono::milliseconds defaultAnswerLimit = std::chrono::seconds(5);

    // `client` is a plain client of the system with the user agent on it (no failover).
    ClientErrorReporter(AccountProvider &account, std::shared_ptr<HttpClient> client,
                        std::chrono::milliseconds answerLimit = defaultAnswerLimit);

    // An empty server address or SNI is left out of the report.
    QCoro::Task<void> report(QString message, QString serverAddress = {}, QString sni = {});

    // The report body: message, server_addr and sni when not empty, client_version, platform.
    static QByteArray reportBody(const QString &message, const QString &serverAddress,
                                 const QString &sni);

private:
    AccountProvider &m_account;
    std::shared_ptr<HttpClient> m_client;
    std::chrono::milliseconds m_answerLimit;
};
