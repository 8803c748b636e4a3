#pragma once

#include "sim_fault.h"
#include "sim_journal_entry.h"
#include "sim_state.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class HttpConnection;
class HttpListener;
class QTcpServer;
class QTimer;
class SimApi;
struct SimRequest;
struct SimResponse;

// The simulated control plane: a primary listener serving the API under "/api", front listeners
// serving it at the root, all sharing one state; loopback node listeners for the served nodes;
// a request journal, fault injection and test control (in-process here, or over "/__sim/...").
class ControlPlaneSim final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlPlaneSim)

public:
    struct Options
    {
        bool tls = false;
        int fronts = 1;
        quint16 primaryPort = 0;   // 0: any free port
        QList<quint16> frontPorts; // missing entries: any free port
        int keepAliveMs = 15000;   // comment lines on open event streams
        bool seedDemoData = true;  // nodes, promo codes
        // Listeners (0 primary, 1.. fronts) whose self-signed certificate no client trusts.
        QList<int> untrustedListeners;
    };

    struct PassphraseAccount
    {
        QString accountId;
        QString accountNumber;
        QString passphrase;
    };

    // Runs around the handling of each request (`handle` does it), so that a test can tell the
    // simulator's own time on a shared thread from the time of what it serves.
    using HandlingHook = std::function<void(const std::function<void()> &handle)>;

    explicit ControlPlaneSim(QObject *parent = nullptr);
    ~ControlPlaneSim() override;

    bool start(const Options &options);
    bool start() { return start(Options{}); }
    void stop();

    // "http(s)://127.0.0.1:P/api"
    QString primaryBaseUrl() const;
    // "http(s)://127.0.0.1:P", one per front
    QStringList frontBaseUrls() const;
    quint16 listenerPort(int listener) const;
    int listenerCount() const;
    // The CA that issued the TLS listeners' certificate; tests trust it explicitly.
    static QSslCertificate caCertificate();

    SimState &state() { return *m_state; }

    // Seeding
    QString addEmailAccount(const QString &email, const QString &password,
                            const QString &plan = QStringLiteral("pro"));
    PassphraseAccount addPassphraseAccount(const QString &plan = QStringLiteral("pro"));
    void seedDemoAccountData(const QString &accountId);
    QString lastLoginCode(const QString &email) const;

    // Configuration and events
    void changeConfig(const QString &accountId = {}); // "" for every account
    void pushEvent(const QString &accountId, const QString &event, const QString &data = {});
    int openStreamCount(const QString &accountId = {}) const;
    void dropStreams(const QString &accountId = {});
    // Serve a reseller's brand (with a logo this simulator serves) or the service's own.
    void usePartnerBrand(bool partner);
    void endStreams(const QString &accountId = {});

    void setHandlingHook(HandlingHook hook) { m_handlingHook = std::move(hook); }

    // Faults
    void addFault(const SimFault &fault);
    void clearFaults();
    void setListenerFault(int listener, SimListenerFault fault);

    // Journal
    QList<SimJournalEntry> journal() const { return m_journal; }
    QList<SimJournalEntry> journalFor(const QString &path) const;
    void clearJournal() { m_journal.clear(); }

    // Loopback listeners standing for the nodes, and how many connections each saw.
    QStringList nodeHosts() const;
    int nodeConnectionCount(const QString &nodeId) const;

signals:
    void requestJournaled(int index);
    void streamOpened();

private:
    struct Stream
    {
        QPointer<HttpConnection> connection;
        QString accountId;
        QString sessionId;
    };

    // Runs `handle` inside the handling hook, if any.
    void handled(const std::function<void()> &handle);
    void dispatch(HttpConnection *connection, const SimRequest &request);
    void serve(HttpConnection *connection, const SimRequest &request, int journalIndex);
    void applyFault(HttpConnection *connection, const SimRequest &request, const SimFault &fault,
                    int journalIndex);
    void respond(HttpConnection *connection, const SimResponse &response, int journalIndex);
    void openStream(HttpConnection *connection, const SimResponse &head, int journalIndex);
    std::optional<SimFault> takeFault(const SimRequest &request, const QString &route);
    void handleAdmin(HttpConnection *connection, const SimRequest &request);
    void openNodeListeners();
    void writeToStreams(const QString &accountId, const QByteArray &chunk);
    void keepAlive();

    std::unique_ptr<SimState> m_state;
    std::unique_ptr<SimApi> m_api;
    std::vector<std::unique_ptr<HttpListener>> m_listeners;
    std::vector<std::unique_ptr<QTcpServer>> m_nodeServers;
    QHash<QString, int> m_nodeConnections;
    QList<Stream> m_streams;
    QList<SimFault> m_faults;
    QList<SimJournalEntry> m_journal;
    std::unique_ptr<QTimer> m_keepAlive;
    Options m_options;
    bool m_tls = false;
    HandlingHook m_handlingHook;
};
