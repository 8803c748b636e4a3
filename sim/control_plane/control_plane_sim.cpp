/*
 * Answers HTTP requests on loopback listeners from one shared SimState, and can spoil those
 * answers on request. start() opens the primary listener, then the fronts, then the node
 * listeners. A request passes through handled() to dispatch(), which settles its path, journals it
 * and lets either a matching fault or SimApi decide the answer. respond() records the status and
 * sends the answer, or turns it into an event stream kept in m_streams, which pushed events and
 * the state's callbacks reach later. stop() closes everything but keeps the state, the journal and
 * the queued faults, so the next start() carries on with them.
 */
#include "control_plane_sim.h"

#include "http_connection.h"
#include "http_listener.h"
#include "sim_api.h"
#include "sim_demo_data.h"
#include "sim_request.h"
#include "sim_response.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#ifndef TAVRIN_SIM_SIGNUP_PROOF_KEY
// A definition from the build must be a string literal too, because QByteArrayLiteral in the
// constructor accepts nothing else.
#define TAVRIN_SIM_SIGNUP_PROOF_KEY ""
#endif
#ifndef TAVRIN_SIM_CONFIG_SIGNING_KEY
#define TAVRIN_SIM_CONFIG_SIGNING_KEY ""
#endif

using nlohmann::ordered_json;

namespace {

constexpr qsizetype journalLimit = 10000;

// A resource that cannot be opened gives an empty array. Certificates and keys built from it are
// null, which start() checks for.
QByteArray readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool matchesPath(const QString &wanted, const QString &path, const QString &route)
{
    return wanted.isEmpty() || wanted == u"*" || wanted == path || wanted == route;
}

// Every top-level value replaced by one of another JSON type.
ordered_json wrongTypes(const ordered_json &doc)
{
    // A document that is an array or a bare value has no keys to keep, so the whole of it becomes
    // one number.
    if (!doc.is_object())
        return ordered_json(12345);
    ordered_json out = ordered_json::object();
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const ordered_json &v = it.value();
        // Integers must be tested before numbers in general, since is_number() holds for them too:
        // 7 becomes 1.5, while 2.5 becomes the string "1.5". A null falls through to the last
        // branch and becomes an array.
        if (v.is_string())
            out[it.key()] = 12345;
        else if (v.is_number_integer())
            out[it.key()] = 1.5;
        else if (v.is_number())
            out[it.key()] = "1.5";
        else if (v.is_boolean())
            out[it.key()] = "true";
        else if (v.is_array())
            out[it.key()] = ordered_json::object();
        else if (v.is_object())
            out[it.key()] = ordered_json::array();
        else
            out[it.key()] = ordered_json::array();
    }
    return out;
}

} // namespace

// SimApi is built on *m_state, so m_state must stay declared before m_api in the header: members
// are initialized in declaration order.
ControlPlaneSim::ControlPlaneSim(QObject *parent)
    : QObject(parent)
    , m_state(std::make_unique<SimState>())
    , m_api(std::make_unique<SimApi>(*m_state))
{
    SimState::Settings &settings = m_state->settings();
    // The proof key is given in hex and stored as bytes, whereas the signing seed is passed on as
    // it stands.
    settings.signupProofKey = QByteArray::fromHex(QByteArrayLiteral(TAVRIN_SIM_SIGNUP_PROOF_KEY));
    settings.configSigningSeed = TAVRIN_SIM_CONFIG_SIGNING_KEY;
    // The blank line at the end of the chunk is what completes an event in the event-stream
    // format. If the account is not found, the event still goes out, with an empty issued_at.
    m_state->onConfigChanged = [this](const QString &accountId) {
        SimAccount *account = m_state->account(accountId);
        const QString issued = account ? SimState::isoTime(account->configIssuedAt) : QString();
        const ordered_json data{{"issued_at", issued.toStdString()}};
        writeToStreams(accountId, "event: config_changed\ndata: " +
                                      QByteArray::fromStdString(data.dump()) + "\n\n");
    };
    // Entries are left in m_streams here, so the list does not change during the loop.
    // writeToStreams() drops them once they no longer stream.
    m_state->onSessionEnded = [this](const QString &sessionId) {
        for (const Stream &s : std::as_const(m_streams)) {
            if (s.sessionId == sessionId && s.connection)
                s.connection->endStream();
        }
    };
}

ControlPlaneSim::~ControlPlaneSim()
{
    stop();
}

// Static, so a test can set up its trust before any simulator runs.
QSslCertificate ControlPlaneSim::caCertificate()
{
    return QSslCertificate(readResource(QStringLiteral(":/tavrin-sim/testdata/ca.pem")));
}

bool ControlPlaneSim::start(const Options &options)
{
    // Makes a restart possible: the old listeners let go of their ports before the same fixed
    // ports are bound again.
    stop();
    m_options = options;
    m_tls = options.tls;
    // The inner lambda holds the request by reference, so a handling hook has to call `handle`
    // before it returns and must not keep it for later.
    const auto handler = [this](HttpConnection *c, const SimRequest &r) {
        handled([this, c, &r] { dispatch(c, r); });
    };
    std::optional<HttpListener::Tls> tls;
    std::optional<HttpListener::Tls> untrusted;
    if (m_tls) {
        const auto load = [](const QString &name) {
            HttpListener::Tls t;
            t.certificate = QSslCertificate(
                readResource(QStringLiteral(":/tavrin-sim/testdata/") + name + u".pem"));
            // The keys are read as elliptic-curve keys, so replacement test keys must be of that
            // kind.
            t.key = QSslKey(readResource(QStringLiteral(":/tavrin-sim/testdata/") + name + u".key"),
                            QSsl::Ec);
            return t;
        };
        tls = load(QStringLiteral("server"));
        untrusted = load(QStringLiteral("untrusted"));
        // Both pairs are required even when untrustedListeners is empty. This is checked before
        // any listener opens, so there is nothing to undo.
        if (tls->certificate.isNull() || tls->key.isNull() || untrusted->certificate.isNull() ||
            untrusted->key.isNull())
            return false;
    }
    // The bound is inclusive because index 0 is the primary: fronts = 1 gives listeners 0 and 1.
    // The same index later appears in requests, journal entries and faults.
    for (int i = 0; i <= options.fronts; ++i) {
        auto listener = std::make_unique<HttpListener>(i, handler);
        if (tls)
            listener->setTls(options.untrustedListeners.contains(i) ? *untrusted : *tls);
        // Front ports are shifted by one: listener 1 takes frontPorts[0]. A missing entry yields
        // 0, which asks for any free port.
        const quint16 port =
            i == 0 ? options.primaryPort : options.frontPorts.value(i - 1, quint16(0));
        // It is all or nothing: one port that cannot be opened closes the listeners opened before
        // it.
        if (!listener->listen(port)) {
            stop();
            return false;
        }
        m_listeners.push_back(std::move(listener));
    }
    // Only now is the primary's port known if it was left to the system.
    m_state->settings().linkBase = primaryBaseUrl();
    // Existing nodes mean a restart or a state the caller filled, so nothing is seeded twice. A
    // caller who adds nodes of their own before start() therefore gets no demo promo codes or
    // content either.
    if (options.seedDemoData && m_state->nodes().isEmpty()) {
        SimDemoData::seedNodes(*m_state);
        SimDemoData::seedPromos(*m_state);
        SimDemoData::seedContent(*m_state);
    }
    // Comes after seeding because it walks the nodes present at this moment. A node added later
    // gets no listener until the next start().
    openNodeListeners();
    m_keepAlive = std::make_unique<QTimer>();
    connect(m_keepAlive.get(), &QTimer::timeout, this, &ControlPlaneSim::keepAlive);
    // The floor of 10 ms keeps a setting of 0 from firing the timer on every pass of the event
    // loop.
    m_keepAlive->start(qMax(10, options.keepAliveMs));
    return true;
}

void ControlPlaneSim::stop()
{
    // The timer goes first, so no keep-alive is written while the streams are being torn down.
    // Calling stop() twice, or before start(), does no harm.
    m_keepAlive.reset();
    for (const Stream &s : std::as_const(m_streams)) {
        if (s.connection)
            s.connection->reset();
    }
    m_streams.clear();
    m_listeners.clear();
    m_nodeServers.clear();
}

void ControlPlaneSim::openNodeListeners()
{
    // Taken by reference because the loop rewrites each node's host in the shared state, which
    // sends clients to the loopback port.
    for (SimNode &node : m_state->nodes()) {
        auto server = std::make_unique<QTcpServer>();
        // A node whose port cannot be opened keeps the host it had, and start() still succeeds.
        if (!server->listen(QHostAddress::LocalHost, 0))
            continue;
        node.host = QStringLiteral("127.0.0.1:") + QString::number(server->serverPort());
        // The id is copied because the lambda outlives this loop's reference to the node.
        const QString id = node.id;
        QTcpServer *raw = server.get();
        connect(raw, &QTcpServer::newConnection, this, [this, raw, id] {
            // Several connections may be waiting behind one signal, so the queue is drained.
            while (QTcpSocket *socket = raw->nextPendingConnection()) {
                ++m_nodeConnections[id];
                // Connected before the disconnect below, which can emit disconnected() at once
                // when there is nothing left to write.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                socket->disconnectFromHost();
            }
        });
        m_nodeServers.push_back(std::move(server));
    }
}

QString ControlPlaneSim::primaryBaseUrl() const
{
    // Empty before start() and after stop(). Otherwise it gives the actual port, even when any
    // free one was requested.
    if (m_listeners.empty())
        return {};
    return QString::fromLatin1(m_tls ? "https" : "http") + QStringLiteral("://127.0.0.1:") +
           QString::number(m_listeners[0]->port()) + QStringLiteral("/api");
}

QStringList ControlPlaneSim::frontBaseUrls() const
{
    QStringList out;
    for (size_t i = 1; i < m_listeners.size(); ++i)
        out << QString::fromLatin1(m_tls ? "https" : "http") + QStringLiteral("://127.0.0.1:") +
                   QString::number(m_listeners[i]->port());
    return out;
}

quint16 ControlPlaneSim::listenerPort(int listener) const
{
    return listener >= 0 && size_t(listener) < m_listeners.size() ? m_listeners[listener]->port()
                                                                  : 0;
}

int ControlPlaneSim::listenerCount() const
{
    return int(m_listeners.size());
}

QStringList ControlPlaneSim::nodeHosts() const
{
    QStringList out;
    for (const SimNode &n : m_state->nodes())
        out << n.host;
    return out;
}

// Gives 0 for an unknown node. The counts are kept by node id and are not reset by stop(), so
// after a restart compare differences.
int ControlPlaneSim::nodeConnectionCount(const QString &nodeId) const
{
    return m_nodeConnections.value(nodeId);
}

// ---- seeding ----

QString ControlPlaneSim::addEmailAccount(const QString &email, const QString &password,
                                         const QString &plan)
{
    SimAccount &account = m_state->createAccount();
    // Only the surrounding white space is removed; letter case stays as given.
    account.email = email.trimmed();
    account.emailVerified = true;
    account.plan = plan;
    m_state->setPassword(account, password);
    return account.id;
}

ControlPlaneSim::PassphraseAccount ControlPlaneSim::addPassphraseAccount(const QString &plan)
{
    SimAccount &account = m_state->createAccount();
    account.plan = plan;
    PassphraseAccount out;
    out.passphrase = m_state->assignPassphrase(account);
    out.accountId = account.id;
    out.accountNumber = account.accountNumber;
    return out;
}

void ControlPlaneSim::seedDemoAccountData(const QString &accountId)
{
    if (SimAccount *account = m_state->account(accountId))
        SimDemoData::seedAccountHistory(*m_state, *account);
}

QString ControlPlaneSim::lastLoginCode(const QString &email) const
{
    return m_state->lastLoginCode(email);
}

// ---- configuration and events ----

void ControlPlaneSim::changeConfig(const QString &accountId)
{
    // An id that matches no account changes nothing and reports nothing.
    for (SimAccount *account : m_state->accounts()) {
        if (accountId.isEmpty() || account->id == accountId)
            m_state->touchConfig(*account);
    }
}

void ControlPlaneSim::pushEvent(const QString &accountId, const QString &event, const QString &data)
{
    // Both texts go in unescaped on one line each, so neither may contain a line break: it would
    // end the field early.
    QByteArray chunk = "event: " + event.toUtf8() + '\n';
    chunk += "data: " + (data.isEmpty() ? QByteArray("{}") : data.toUtf8()) + "\n\n";
    writeToStreams(accountId, chunk);
}

void ControlPlaneSim::writeToStreams(const QString &accountId, const QByteArray &chunk)
{
    // Closed or deleted connections leave the list here, which is also what makes the unguarded
    // use of s.connection below valid.
    m_streams.removeIf(
        [](const Stream &s) { return !s.connection || !s.connection->isStreaming(); });
    for (const Stream &s : std::as_const(m_streams)) {
        if (accountId.isEmpty() || s.accountId == accountId)
            s.connection->writeStreamChunk(chunk);
    }
}

void ControlPlaneSim::keepAlive()
{
    // Clients ignore a line that starts with a colon. An empty account id addresses every stream,
    // so each tick also clears out the dead entries.
    writeToStreams({}, ": keep-alive\n\n");
}

int ControlPlaneSim::openStreamCount(const QString &accountId) const
{
    int n = 0;
    for (const Stream &s : m_streams) {
        // The list may still hold ended streams until the next write, so each entry is tested
        // instead of using the list's size.
        if (s.connection && s.connection->isStreaming() &&
            (accountId.isEmpty() || s.accountId == accountId))
            ++n;
    }
    return n;
}

void ControlPlaneSim::usePartnerBrand(bool partner)
{
    // The logo's address contains the primary's port. Call this after start(), and again after a
    // restart that may have picked another port.
    m_state->brand() =
        partner ? SimDemoData::partnerBrand(primaryBaseUrl() + u"/v1/public/brand/logo.svg")
                : SimDemoData::ownBrand();
}

void ControlPlaneSim::dropStreams(const QString &accountId)
{
    // Resets the connections but leaves the entries for writeToStreams() to remove. endStreams()
    // differs only in calling endStream(), as an ended session does.
    for (const Stream &s : std::as_const(m_streams)) {
        if (s.connection && (accountId.isEmpty() || s.accountId == accountId))
            s.connection->reset();
    }
}

void ControlPlaneSim::endStreams(const QString &accountId)
{
    for (const Stream &s : std::as_const(m_streams)) {
        if (s.connection && (accountId.isEmpty() || s.accountId == accountId))
            s.connection->endStream();
    }
}

// ---- faults ----

void ControlPlaneSim::addFault(const SimFault &fault)
{
    m_faults.append(fault);
}

void ControlPlaneSim::clearFaults()
{
    // Two kinds of fault are lifted: those queued for single requests and those set on a whole
    // listener.
    m_faults.clear();
    for (auto &l : m_listeners)
        l->setFault(SimListenerFault::None);
}

void ControlPlaneSim::setListenerFault(int listener, SimListenerFault fault)
{
    // Acts on a running listener only, and the setting goes with that listener on stop(). An index
    // out of range is ignored.
    if (listener >= 0 && size_t(listener) < m_listeners.size())
        m_listeners[listener]->setFault(fault);
}

std::optional<SimFault> ControlPlaneSim::takeFault(const SimRequest &request, const QString &route)
{
    // The first match in the order of adding wins, so a narrow fault must be added before a broad
    // one that would also match.
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        SimFault &f = m_faults[i];
        if (f.listener >= 0 && f.listener != request.listener)
            continue;
        if (!f.method.isEmpty() && f.method != "*" && f.method != request.method)
            continue;
        if (!matchesPath(f.path, request.path, route))
            continue;
        // Copied first, because f refers into the list and removeAt() would invalidate it.
        const SimFault taken = f;
        // With times = 2 the first match leaves 1 and the second removes the fault. A count of 0
        // or less is never decremented, so such a fault stays until clearFaults().
        if (f.times > 0 && --f.times == 0)
            m_faults.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

// ---- requests ----

QList<SimJournalEntry> ControlPlaneSim::journalFor(const QString &path) const
{
    QList<SimJournalEntry> out;
    for (const SimJournalEntry &e : m_journal) {
        // Compares the path as dispatch() settled it: ask for "/v1/x", not "/api/v1/x", even for
        // requests to the primary.
        if (e.path == path)
            out.append(e);
    }
    return out;
}

void ControlPlaneSim::handled(const std::function<void()> &handle)
{
    // The hook takes over the call completely: if it does not run `handle`, the request gets no
    // answer.
    if (m_handlingHook)
        m_handlingHook(handle);
    else
        handle();
}

void ControlPlaneSim::dispatch(HttpConnection *connection, const SimRequest &incoming)
{
    SimRequest request = incoming;
    // Test control is handled before the journal and the faults, so it leaves no entries and still
    // works while a fault matches every path.
    if (request.rawPath.startsWith(QStringLiteral("/__sim/")) ||
        request.rawPath.startsWith(QStringLiteral("/api/__sim/"))) {
        request.path = request.rawPath.mid(request.rawPath.indexOf(QStringLiteral("/__sim/")));
        handleAdmin(connection, request);
        return;
    }
    request.path = request.rawPath;
    // On the primary "/api/v1/x" becomes "/v1/x", the path a front receives directly, while
    // "/v1/x" becomes "/__outside_api/v1/x" and cannot pass for the API path.
    if (request.listener == 0) {
        // The primary serves the API below "/api" only.
        if (request.rawPath.startsWith(QStringLiteral("/api/")))
            request.path = request.rawPath.mid(4);
        else
            request.path = QStringLiteral("/__outside_api") + request.rawPath;
    }
    SimJournalEntry entry;
    entry.method = request.method;
    entry.path = request.path;
    entry.rawPath = request.rawPath;
    entry.query = request.query;
    entry.headers = request.headers;
    entry.body = request.body;
    entry.listener = request.listener;
    entry.at = m_state->now();
    // Trimmed before the append, so the index taken below is right: with a full journal it is
    // 9999.
    if (m_journal.size() >= journalLimit)
        m_journal.removeFirst();
    m_journal.append(entry);
    const int index = int(m_journal.size() - 1);
    // Emitted before the request is answered, so a slot sees the entry without its final status.
    emit requestJournaled(index);

    // Journaled, but answered ahead of takeFault(), so this page neither suffers a fault nor uses
    // one up. On the primary its address is "/api/web/handoff".
    if (request.path == u"/web/handoff" && request.method == "GET") {
        SimResponse page;
        page.addHeader("Content-Type", "text/html; charset=utf-8");
        page.body = "<!doctype html><title>Tavrin</title><p>Signed in on the web.</p>";
        respond(connection, page, index);
        return;
    }
    if (const auto fault = takeFault(request, m_api->routeFor(request.method, request.path))) {
        applyFault(connection, request, *fault, index);
        return;
    }
    serve(connection, request, index);
}

void ControlPlaneSim::serve(HttpConnection *connection, const SimRequest &request, int journalIndex)
{
    respond(connection, m_api->handle(request), journalIndex);
}

void ControlPlaneSim::applyFault(HttpConnection *connection, const SimRequest &request,
                                 const SimFault &fault, int journalIndex)
{
    switch (fault.kind) {
    // Close and Reset never ask SimApi, so the request has no effect on the state.
    case SimFault::Kind::Close:
        connection->closeNow();
        return;
    case SimFault::Kind::Reset:
        connection->reset();
        return;
    case SimFault::Kind::SlowHead: {
        QPointer<HttpConnection> guard(connection);
        // SimApi runs only after the delay, and not at all if the connection is gone by then: a
        // client that gives up early leaves the state unchanged. The request is captured by value
        // because the caller's object will not last that long.
        QTimer::singleShot(fault.delayMs, this, [this, guard, request, journalIndex] {
            if (guard)
                handled([&] { serve(guard, request, journalIndex); });
        });
        return;
    }
    case SimFault::Kind::LateAnswer: {
        QPointer<HttpConnection> guard(connection);
        // Unlike SlowHead, the request takes effect at once and only its answer is late, so a
        // client that times out and retries meets a state that has already changed.
        const SimResponse answer = m_api->handle(request);
        QTimer::singleShot(fault.delayMs, this, [this, guard, answer, journalIndex] {
            if (guard)
                respond(guard, answer, journalIndex);
        });
        return;
    }
    case SimFault::Kind::Status: {
        SimResponse r;
        r.status = fault.status;
        r.body = fault.body;
        // The content type follows from the first character of the body: "{" or "[" means JSON,
        // other text is plain, and an empty body gets no type.
        if (r.body.startsWith('{') || r.body.startsWith('['))
            r.addHeader("Content-Type", "application/json");
        else if (!r.body.isEmpty())
            r.addHeader("Content-Type", "text/plain");
        respond(connection, r, journalIndex);
        return;
    }
    // The answer is made up here without asking SimApi, so the session itself stays as it was.
    case SimFault::Kind::Unauthorized:
        respond(connection,
                SimResponse::error(401, "unauthorized", "the access token is not valid"),
                journalIndex);
        return;
    case SimFault::Kind::Malformed: {
        SimResponse r;
        r.addHeader("Content-Type", "application/json");
        r.body =
            fault.body.isEmpty() ? QByteArray("{\"access_token\": \"unterminated") : fault.body;
        respond(connection, r, journalIndex);
        return;
    }
    case SimFault::Kind::WrongTypes: {
        // The request has its normal effect; only the answer is altered. A stream's body holds a
        // session id, so it is left alone.
        SimResponse r = m_api->handle(request);
        if (!r.stream) {
            // The last argument turns exceptions off: an empty or non-JSON body comes back as
            // discarded and is sent unchanged.
            const auto doc = ordered_json::parse(
                r.body.constData(), r.body.constData() + r.body.size(), nullptr, false);
            if (!doc.is_discarded()) {
                const std::string text = wrongTypes(doc).dump();
                r.body = QByteArray(text.data(), qsizetype(text.size()));
            }
        }
        respond(connection, r, journalIndex);
        return;
    }
    case SimFault::Kind::StreamDrop: {
        SimResponse r = m_api->handle(request);
        QPointer<HttpConnection> guard(connection);
        if (r.stream) {
            respond(connection, r, journalIndex);
        } else {
            // The head announces the whole body, half of it arrives, then the connection drops:
            // a fixed length makes the cut unmistakable to the client.
            m_journal[journalIndex].status = r.status;
            // Goes around respond(), hence the status is recorded by hand above. The division
            // rounds down: of 101 bytes, 50 are sent.
            connection->sendTruncated(r, r.body.size() / 2);
        }
        // For a stream this delay is how long it lives; for a plain answer it is the pause between
        // the half body and the reset.
        QTimer::singleShot(fault.delayMs, this, [guard] {
            if (guard)
                guard->reset();
        });
        return;
    }
    }
}

void ControlPlaneSim::respond(HttpConnection *connection, const SimResponse &response,
                              int journalIndex)
{
    // A delayed answer may arrive after clearJournal(), when its index no longer exists.
    if (journalIndex >= 0 && journalIndex < m_journal.size())
        m_journal[journalIndex].status = response.status;
    if (response.stream) {
        openStream(connection, response, journalIndex);
        return;
    }
    connection->sendResponse(response);
}

void ControlPlaneSim::openStream(HttpConnection *connection, const SimResponse &head,
                                 int journalIndex)
{
    // In a stream answer the body is not text for the client but the id of the session the stream
    // belongs to.
    const QString sessionId = QString::fromUtf8(head.body);
    const SimSession *session = m_state->session(sessionId);
    // The session can end between SimApi's answer and this point, for example during a LateAnswer
    // delay.
    if (!session) {
        connection->sendResponse(SimResponse::error(401, "unauthorized"));
        return;
    }
    // The copy is needed because the body is replaced below, which also keeps the session id from
    // being sent.
    SimResponse first = head;
    first.stream = false;
    // A comment right after the head, so the client sees the stream open at once.
    first.body = ": connected\n\n";
    connection->startStream(first);
    m_streams.append({connection, session->accountId, sessionId});
    // Emitted after the stream is listed, so a slot can push an event to it straight away.
    emit streamOpened();
}
