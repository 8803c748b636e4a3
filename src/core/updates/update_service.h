#pragma once

#include "net/http_client.h"
#include "updates/update_info.h"

#include <QCoroTask>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

// Asks the control plane's public update endpoint for the newest build and compares versions.
class UpdateService final
{
    Q_DISABLE_COPY_MOVE(UpdateService)

public:
    // The endpoint's answer: its status, and the build when it answered 200 with one.
    struct Answer
    {
        int status = 0;
        std::optional<UpdateInfo> latest;
    };

    static constexpr std::chrono::milliseconds requestLimit = std::chrono::seconds(15);

    // Over the user-agent client on the platform's HTTP client unless given one. `limit` bounds
    // the whole request and answer; at it the request is aborted.
    explicit UpdateService(QString baseUrl, std::shared_ptr<HttpClient> client = {},
                           std::chrono::milliseconds limit = requestLimit);

    QString baseUrl() const { return m_baseUrl; }

    // No build for a status other than 200, for a JSON answer that is no object or one with an
    // empty version. Fails for a body that is not JSON, a member of the wrong kind, a transport
    // failure or the time limit.
    QCoro::Task<Answer> fetchLatest(QString platform);

    // Negative, 0 or positive as `a` is lower than, equal to or higher than `b`.
    static int compareVersions(const QString &a, const QString &b);
    static bool isNewer(const QString &a, const QString &b);
    // The first three whole numbers of a version, without "+..." and "-..."; 0 for a missing or
    // unreadable part.
    static std::array<int, 3> _parts(const QString &version);

private:
    QString m_baseUrl;
    std::shared_ptr<HttpClient> m_client;
    std::chrono::milliseconds m_limit;
};
