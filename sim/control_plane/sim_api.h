#pragma once

#include "sim_request.h"
#include "sim_response.h"
#include "sim_state.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The control-plane API over SimState: one handler per endpoint under "/v1".
class SimApi final
{
    Q_DISABLE_COPY_MOVE(SimApi)

public:
    explicit SimApi(SimState &state);

    // The route pattern ("/v1/me/devices/{id}") that serves method and path, "" for none.
    QString routeFor(const QByteArray &method, const QString &path) const;
    SimResponse handle(const SimRequest &request);

    // The session of a request's bearer token, or nullptr (the answer then is `*refusal`).
    SimSession *authenticate(const SimRequest &request, SimResponse *refusal);

    static QString etagFor(const QByteArray &body);
    static SimState::Selection selectionOf(const SimRequest &request);

private:
    using Handler = std::function<SimResponse(const SimRequest &, const QStringList &)>;
    struct Route
    {
        QByteArray method;
        QString pattern;
        bool authenticated;
        std::function<SimResponse(const SimRequest &, const QStringList &, SimSession *)> handler;
    };

    void addRoutes();
    void addAuthRoutes();
    void addAccountRoutes();
    void addManagementRoutes();
    void addSupportRoutes();
    void
    add(const char *method, const char *pattern, bool authenticated,
        std::function<SimResponse(const SimRequest &, const QStringList &, SimSession *)> handler);
    const Route *match(const QByteArray &method, const QString &path, QStringList *params,
                       bool *pathKnown) const;

    SimResponse signIn(SimAccount &account, const nlohmann::ordered_json &body,
                       const SimRequest &request, int status = 200);

    SimState &m_state;
    std::vector<Route> m_routes;
};
