/*
 * Measures a connection's latency, download and upload against a test endpoint and keeps a history
 * of the results. run() starts a detached runTest, which goes through the three phases in turn;
 * each phase opens its own connection, directly or through a SOCKS5 listener, and sends a mode
 * header first. A phase fails by throwing, and runTest turns that into a failed result. Progress
 * goes out through the SpeedTestRun, results through the callback, and error-free ones into the
 * preferences as a JSON list.
 */
#include "speedtest/speed_test_service.h"

#include "native/tavrin_bridge.h"
#include "platform/preference_store.h"
#include "speedtest/chunk_reader.h"
#include "speedtest/chunk_stream.h"
#include "speedtest/speed_test_error.h"
#include "util/async.h"
#include "util/shared_outcome.h"

#include <QCoroTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

using namespace std::chrono_literals;

qint64 SpeedTestService::wallMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

double mbpsOf(qint64 bytes, qint64 micros)
{
    return micros > 0 ? double(bytes) * 8 / 1e6 / (double(micros) / 1e6) : 0;
}

// The interval reports of a transfer phase: at most one per report interval, whatever the
// chunk rate, with the fraction measured against the announced length.
struct IntervalMeter
{
    IntervalMeter(const SpeedTestTimings &timings, qint64 start)
        : timings(timings)
        , start(start)
        , lastReport(start)
    {
    }

    // `total` is the running sum since the start, not the size of the latest chunk; the rate comes
    // from its growth since the last report.
    void update(qint64 total, qint64 now, const SpeedTestService::ProgressCallback &progress)
    {
        // Microseconds are cut to whole milliseconds, so with an interval of 200 ms a gap of
        // 199,999 microseconds is still too short.
        if ((now - lastReport) / 1000 < timings.reportInterval.count())
            return;
        const double rate = mbpsOf(total - atLastReport, now - lastReport);
        // The peak is the best interval, not the best chunk. A phase that ends before its first
        // report leaves it at 0.
        peak = std::max(peak, rate);
        // A transfer may run past its announced length, and the fraction then stays at 1.
        const double fraction = std::clamp(
            double((now - start) / 1000) / double(timings.transferLength.count()), 0.0, 1.0);
        if (progress)
            progress(rate, fraction);
        lastReport = now;
        atLastReport = total;
    }

    // Held by reference, so the timings must outlive the meter; the phases pass those of their own
    // `setup` parameter.
    const SpeedTestTimings &timings;
    qint64 start;
    qint64 lastReport;
    qint64 atLastReport = 0;
    double peak = 0;
};

QString socksFailure(const QString &message)
{
    return QStringLiteral("Exception: ") + message;
}

// Settles on a later turn, so that whoever awaits it never resumes inside a socket's signal.
template<typename T>
void settleLater(SharedOutcome<T> outcome, T value)
{
    // The application object is the context, so the outcome still settles when the socket that
    // signalled is already gone.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [outcome, value]() mutable { outcome.setValue(value); });
}

enum class ConnectEnd
{
    connected,
    failed,
    timedOut,
};

// Three sources compete for one outcome: the connection, a socket error and the timer. Both
// failures throw, but only the timeout marks its error as timed out.
QCoro::Task<SpeedTestService::Connection> connectTo(QString host, quint16 port,
                                                    std::chrono::milliseconds limit)
{
    SpeedTestService::Connection c;
    c.socket.reset(new QTcpSocket);
    SharedOutcome<ConnectEnd> end;
    {
        // A refused or unresolvable connection fails at once, not at the limit.
        QObject subscription; // the handlers go with it
        QObject::connect(c.socket.get(), &QAbstractSocket::connected, &subscription,
                         [end] { settleLater(end, ConnectEnd::connected); });
        QObject::connect(c.socket.get(), &QAbstractSocket::errorOccurred, &subscription,
                         [end] { settleLater(end, ConnectEnd::failed); });
        QTimer::singleShot(limit, &subscription, [end] { settleLater(end, ConnectEnd::timedOut); });
        // Started after the handlers are in place, so that no signal of this attempt is missed.
        c.socket->connectToHost(host, port);
        const ConnectEnd how = co_await end;
        if (how == ConnectEnd::timedOut)
            throw SpeedTestError(QStringLiteral("connect to %1:%2 timed out after %3 ms")
                                     .arg(host)
                                     .arg(port)
                                     .arg(limit.count()),
                                 true);
        if (how == ConnectEnd::failed)
            throw SpeedTestError(QStringLiteral("connect to %1:%2 failed: %3")
                                     .arg(host)
                                     .arg(port)
                                     .arg(c.socket->errorString()));
    }
    // The reader needs a connected socket. The handlers above are gone by now, so later errors are
    // no longer taken for a failed connect.
    c.reader.reset(new ChunkReader(c.socket.get()));
    co_return c;
}

// flush() hands the system as much as it takes without blocking; what remains goes out from the
// event loop.
void writeAndFlush(QTcpSocket &socket, const QByteArray &data)
{
    socket.write(data);
    socket.flush();
}

} // namespace

// Aborting closes a socket at once and drops its unsent data. The deletion itself waits for the
// event loop, since the release may happen while one of the object's signals is being handled.
void SpeedTestService::Connection::Later::operator()(QObject *object) const
{
    if (auto *socket = qobject_cast<QAbstractSocket *>(object))
        socket->abort();
    object->deleteLater();
}

// The setup holds plain pointers to the preferences and the clock. A started test works on a copy
// of it, so both must outlive not just the service but also the tests still running.
SpeedTestService::SpeedTestService(PreferenceStore &preferences, const Clock &clock,
                                   SpeedTestTimings timings, SpeedTestTarget target)
    : m_setup{&preferences, &clock, timings, std::move(target), &SpeedTestService::wallMicros}
{
}

QString SpeedTestService::resolveSocksListen()
{
    return TavrinBridge::getListenAddr();
}

// Four bytes: 0x01, the duration and two zeros. The clamp keeps the duration within one byte; 45
// seconds, for example, give 01 1E 00 00.
QByteArray SpeedTestService::_modeHeader(int seconds)
{
    QByteArray header(4, '\0');
    header[0] = 0x01;
    header[1] = char(std::clamp(seconds, 1, 30));
    return header;
}

// Latency is the mean; jitter is the standard deviation of the differences between neighbouring
// echoes. Echoes of 10, 12 and 11 ms give a latency of 11, differences of 2 and 1 with mean 1.5,
// and a jitter of 0.5. One or two echoes give a jitter of 0, and so does a steady rise such as 10,
// 20, 30. An empty list gives the default figures.
SpeedTestService::LatencyFigures SpeedTestService::_latencyFigures(const QList<double> &echoMs)
{
    LatencyFigures out;
    if (echoMs.isEmpty())
        return out;
    double sum = 0;
    for (double t : echoMs)
        sum += t;
    out.latencyMs = sum / double(echoMs.size());
    if (echoMs.size() < 2)
        return out;
    QList<double> diffs;
    for (qsizetype i = 1; i < echoMs.size(); ++i)
        diffs.append(std::abs(echoMs[i] - echoMs[i - 1]));
    double mean = 0;
    for (double d : diffs)
        mean += d;
    mean /= double(diffs.size());
    double variance = 0;
    for (double d : diffs)
        variance += (d - mean) * (d - mean);
    out.jitterMs = std::sqrt(variance / double(diffs.size()));
    return out;
}

// An empty `listen` means a direct connection to the target; otherwise the SOCKS listener is asked
// to connect. Callers get the same kind of Connection from both.
QCoro::Task<SpeedTestService::Connection>
SpeedTestService::_openTunnelSocket(Setup setup, QString listen, quint16 port)
{
    if (listen.isEmpty()) {
        auto direct = connectTo(setup.target.host, port, setup.timings.directConnectLimit);
        Connection c = co_await std::move(direct);
        co_return c;
    }
    auto socks = _openViaSocks5(setup, listen, port);
    Connection c = co_await std::move(socks);
    co_return c;
}

// Does the SOCKS5 handshake in lockstep: greeting, method, request, reply. Reading exact lengths
// matters, because the same reader is handed on and bytes after the reply already belong to the
// test.
QCoro::Task<SpeedTestService::Connection>
SpeedTestService::_openViaSocks5(Setup setup, QString listen, quint16 port)
{
    const QString quoted = QLatin1Char('"') + listen + QLatin1Char('"');
    const QStringList parts = listen.split(QLatin1Char(':'));
    // Exactly one colon is accepted, as in host:port, so a bare IPv6 address is refused here.
    if (parts.size() != 2)
        throw SpeedTestError(socksFailure(QStringLiteral("invalid SOCKS listen ") + quoted));
    bool isNumber = false;
    const uint socksPort = parts[1].toUInt(&isNumber);
    // The range is checked on the wide type: cast to quint16 first, 65536 would turn into 0 and
    // 65537 into a valid-looking 1.
    if (!isNumber || socksPort == 0 || socksPort > 65535)
        throw SpeedTestError(socksFailure(QStringLiteral("invalid SOCKS port ") + quoted));

    auto connecting = connectTo(parts[0], quint16(socksPort), setup.timings.socksConnectLimit);
    Connection c = co_await std::move(connecting);

    // Version 5, one method offered, and that method is 0, no authentication.
    writeAndFlush(*c.socket, QByteArray::fromHex("050100"));
    auto greeting = c.reader->readExact(2, setup.timings.socksGreetingLimit);
    const std::optional<QByteArray> method = co_await std::move(greeting);
    // A connection that ends before both bytes arrive counts as a refusal too.
    if (!method || *method != QByteArray::fromHex("0500"))
        throw SpeedTestError(socksFailure(QStringLiteral("SOCKS5 no-auth not accepted")));

    // Version 5, CONNECT, a reserved zero and address type IPv4; four address bytes and two port
    // bytes follow, both in network order. Port 8080 goes out as 1F 90.
    QByteArray request = QByteArray::fromHex("05010001");
    QByteArray address(4, '\0');
    // The target host has to be a numeric IPv4 address, as QHostAddress does not look up names.
    qToBigEndian<quint32>(QHostAddress(setup.target.host).toIPv4Address(), address.data());
    QByteArray portBytes(2, '\0');
    qToBigEndian<quint16>(port, portBytes.data());
    writeAndFlush(*c.socket, request + address + portBytes);
    // Ten bytes are a full reply with an IPv4 address: four of header, four of address, two of
    // port. The second byte is the result code.
    auto replying = c.reader->readExact(10, setup.timings.socksReplyLimit);
    const std::optional<QByteArray> reply = co_await std::move(replying);
    // -1 stands for a connection that ended before the whole reply came, which sets it apart from
    // the codes 0 to 255.
    const int code = reply ? int(quint8(reply->at(1))) : -1;
    if (code != 0)
        throw SpeedTestError(
            socksFailure(QStringLiteral("SOCKS5 CONNECT failed (rep=%1)").arg(code)));
    co_return c;
}

// Sends one message at a time and waits for its echo, so a sample is one full round trip. The
// echoed bytes are not compared; their arrival is what counts.
QCoro::Task<SpeedTestService::LatencyFigures> SpeedTestService::_runPing(Setup setup,
                                                                         QString listen)
{
    auto opening = _openTunnelSocket(setup, listen, setup.target.latencyPort);
    Connection c = co_await std::move(opening);
    writeAndFlush(*c.socket, _modeHeader(latencySeconds));
    QList<double> counted;
    for (int i = 0; i < echoCount; ++i) {
        QByteArray message(8, '\0');
        qToLittleEndian<qint64>(setup.micros(), message.data());
        // The clock is read again after the message is built, so building it is not part of the
        // round trip.
        const qint64 sentAt = setup.micros();
        writeAndFlush(*c.socket, message);
        auto echoing = c.reader->readExact(8, setup.timings.echoLimit);
        const std::optional<QByteArray> echo = co_await std::move(echoing);
        // If the connection ends early, the echoes counted so far still make the figures; a
        // timeout throws out of readExact and fails the test.
        if (!echo)
            break;
        const double ms = double(setup.micros() - sentAt) / 1000.0;
        // The first round trip is left out, so echoCount messages give at most echoCount - 1
        // samples.
        if (i > 0)
            counted.append(ms);
        co_await QCoro::sleepFor(setup.timings.echoPause);
    }
    co_return _latencyFigures(counted);
}

// Counts bytes as the reader's stream delivers them, until the stream ends or fails, the deadline
// passes or the limit timer fires. The handlers hold references to locals of this coroutine, so
// they are confined to the block whose `subscription` disconnects them.
QCoro::Task<SpeedTestService::Rates> SpeedTestService::_runDownload(Setup setup, QString listen,
                                                                    ProgressCallback progress)
{
    auto opening = _openTunnelSocket(setup, listen, setup.target.downloadPort);
    Connection c = co_await std::move(opening);
    // Caps what Qt buffers for the socket; once it is full, TCP flow control slows the sender
    // instead of memory growing.
    c.socket->setReadBufferSize(downloadReadLimit);
    writeAndFlush(*c.socket, _modeHeader(transferSeconds));

    const qint64 start = setup.micros();
    const qint64 deadline = start + qint64(setup.timings.downloadDeadline.count()) * 1000;
    IntervalMeter meter(setup.timings, start);
    qint64 total = 0;
    std::optional<QString> failure;
    SharedOutcome<bool> finished;
    {
        QObject subscription; // the handlers go with it
        ChunkStream *stream = c.reader->takeStream();
        QObject::connect(stream, &ChunkStream::chunk, &subscription,
                         [&, finished](const QByteArray &data) {
                             // Bytes that still arrive between the settling and this coroutine's
                             // resumption are not counted.
                             if (finished.isSettled())
                                 return;
                             total += data.size();
                             const qint64 now = setup.micros();
                             meter.update(total, now, progress);
                             // The deadline is tested only when a chunk comes in; a silent
                             // connection is ended by the timer below.
                             if (now > deadline)
                                 settleLater(finished, true);
                         });
        QObject::connect(stream, &ChunkStream::ended, &subscription,
                         [finished] { settleLater(finished, true); });
        QObject::connect(stream, &ChunkStream::failed, &subscription,
                         [&failure, finished](const QString &error) {
                             if (!failure)
                                 failure = error;
                             settleLater(finished, true);
                         });
        // Reaching the limit is no failure: the phase is measured over what came.
        QTimer::singleShot(setup.timings.downloadLimit, &subscription,
                           [finished] { settleLater(finished, false); });
        co_await finished;
    }
    // An error outweighs the bytes received before it: the phase fails without a partial rate.
    if (failure)
        throw SpeedTestError(*failure);
    co_return Rates{mbpsOf(total, setup.micros() - start), meter.peak};
}

// Sends one buffer again and again until the deadline, draining the socket every writesPerFlush
// writes so that the queue stays bounded. Afterwards it prefers the endpoint's count of received
// bytes to its own count of sent ones.
QCoro::Task<SpeedTestService::Rates> SpeedTestService::_runUpload(Setup setup, QString listen,
                                                                  ProgressCallback progress)
{
    auto opening = _openTunnelSocket(setup, listen, setup.target.uploadPort);
    Connection c = co_await std::move(opening);
    writeAndFlush(*c.socket, _modeHeader(transferSeconds));

    QByteArray buffer(uploadBufferSize, Qt::Uninitialized);
    // Random bytes hardly compress, so a compressing link cannot inflate the rate. They are made
    // before the clock starts and are therefore not timed.
    std::minstd_rand generator{std::random_device{}()};
    for (char &byte : buffer)
        byte = char(generator());

    const qint64 start = setup.micros();
    const qint64 deadline = start + qint64(setup.timings.uploadLength.count()) * 1000;
    IntervalMeter meter(setup.timings, start);
    qint64 sent = 0;
    int sinceFlush = 0;
    // A peer that stops reading must not hold the phase for ever.
    const auto flushLimit = [&] {
        const qint64 left = std::max<qint64>(0, (deadline - setup.micros()) / 1000);
        return std::chrono::milliseconds(left) + setup.timings.uploadCountLimit;
    };
    while (setup.micros() < deadline) {
        // The reader learns of errors and the end through socket signals, so its state is checked
        // before each write.
        if (const auto error = c.reader->error())
            throw SpeedTestError(*error);
        if (c.reader->ended())
            throw SpeedTestError(QStringLiteral("connection closed while sending"));
        c.socket->write(buffer);
        ++sinceFlush;
        if (sinceFlush < writesPerFlush) {
            // Even without a flush, control returns to the event loop, which the socket needs for
            // sending and for its signals.
            co_await QCoro::sleepFor(0ms);
        } else {
            auto flushing = c.reader->waitForFlush(flushLimit());
            co_await std::move(flushing);
            sinceFlush = 0;
        }
        sent += uploadBufferSize;
        meter.update(sent, setup.micros(), progress);
    }
    // The last writes may still be queued. They are in `sent`, so the time to drain them has to
    // count as sending time as well.
    auto draining = c.reader->waitForFlush(flushLimit());
    co_await std::move(draining);
    c.socket->flush();
    // The rate covers the sending only: the wait for the endpoint's count below is no transfer.
    const qint64 sendingEnded = setup.micros();

    // Stays in use when the connection ends or the time runs out before the endpoint's count
    // arrives.
    qint64 bytes = sent;
    try {
        auto counting = c.reader->readExact(8, setup.timings.uploadCountLimit);
        const std::optional<QByteArray> count = co_await std::move(counting);
        // The count is eight bytes, most significant first.
        if (count)
            bytes = qFromBigEndian<qint64>(count->constData());
    } catch (const SpeedTestError &e) {
        // Just a timeout is tolerated here; another connection error still fails the phase.
        if (!e.timedOut())
            throw;
    }
    co_return Rates{mbpsOf(bytes, sendingEnded - start), meter.peak};
}

// The caller owns the returned run, while the test holds a QPointer to it. Deleting the run
// therefore silences the test but does not end it.
std::unique_ptr<SpeedTestRun> SpeedTestService::run(QString serverLabel, QString serverAddress,
                                                    QString socksListen, ResultCallback onResult)
{
    auto stream = std::make_unique<SpeedTestRun>();
    startDetached(runTest(m_setup, stream.get(), std::move(serverLabel), std::move(serverAddress),
                          std::move(socksListen), std::move(onResult)),
                  QStringLiteral("[speed_test] run"));
    return stream;
}

// The phases run one after another, and the first exception skips the rest. Setup and texts are
// taken by value, because the coroutine goes on after run() has returned.
QCoro::Task<void> SpeedTestService::runTest(Setup setup, QPointer<SpeedTestRun> run, QString label,
                                            QString address, QString listen,
                                            ResultCallback onResult)
{
    co_await QCoro::sleepFor(0ms); // lets the caller subscribe first
    const auto report = [&run](SpeedTestPhase phase, double mbps, double fraction) {
        if (run)
            run->report({phase, mbps, fraction});
    };
    // A run that was stopped or dropped hands its result to nobody: whoever asked for it may
    // be gone, or be running a test of its own by now.
    const auto deliver = [&run, &onResult](const SpeedTestResult &result) {
        if (onResult && run && !run->isStopped())
            onResult(result);
    };
    // The callbacks refer to `report` in this coroutine's frame; that holds because each phase is
    // awaited here before the frame ends.
    const auto reporter = [&report](SpeedTestPhase phase) -> ProgressCallback {
        return [&report, phase](double mbps, double fraction) {
            report(phase, mbps, fraction);
        };
    };
    std::optional<QString> failure;
    try {
        report(SpeedTestPhase::latency, 0, 0);
        auto pinging = _runPing(setup, listen);
        const LatencyFigures latency = co_await std::move(pinging);

        report(SpeedTestPhase::download, 0, 0);
        auto downloading = _runDownload(setup, listen, reporter(SpeedTestPhase::download));
        const Rates down = co_await std::move(downloading);

        report(SpeedTestPhase::upload, 0, 0);
        auto uploading = _runUpload(setup, listen, reporter(SpeedTestPhase::upload));
        const Rates up = co_await std::move(uploading);

        SpeedTestSample sample{down.meanMbps,     down.peakMbps,    up.meanMbps, up.peakMbps,
                               latency.latencyMs, latency.jitterMs, std::nullopt};
        const SpeedTestResult result{setup.clock->now(), label, address, sample};
        // The order matters to listeners: the result arrives first, then the done phase, and the
        // end only after saving.
        deliver(result);
        report(SpeedTestPhase::done, 0, 0);
        persistInto(*setup.preferences, *setup.clock, result);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (failure) {
        try {
            const SpeedTestResult result{setup.clock->now(), label, address,
                                         SpeedTestSample::failure(*failure)};
            deliver(result);
            report(SpeedTestPhase::error, 0, 0);
        } catch (...) {
            // Whoever waits for the end must be woken even when the result callback throws, so the
            // run is closed before the exception goes on.
            if (run)
                run->close();
            throw;
        }
    }
    if (run)
        run->close();
}

// All or nothing: one entry that is not an object, or one figure of the wrong kind, makes the
// whole history read as empty. `readAt` stands in for unreadable time stamps.
QList<SpeedTestResult> SpeedTestService::readHistory(const PreferenceStore &preferences,
                                                     const QDateTime &readAt)
{
    const QString text = preferences.string(historyKey).value_or(QString());
    if (text.isEmpty())
        return {};
    try {
        const auto list = nlohmann::ordered_json::parse(text.toStdString());
        if (!list.is_array())
            return {};
        QList<SpeedTestResult> out;
        for (const auto &entry : list) {
            if (!entry.is_object())
                return {};
            out.append(SpeedTestResult::fromJson(entry, readAt));
        }
        return out;
    } catch (...) {
        return {}; // an unreadable history shows as empty; the next save replaces it
    }
}

// Rewrites the whole list without awaiting anything, so tests that finish on the same thread
// cannot overwrite each other's entry. Failed results are not stored.
void SpeedTestService::persistInto(PreferenceStore &preferences, const Clock &clock,
                                   const SpeedTestResult &result)
{
    if (result.sample.error)
        return;
    QList<SpeedTestResult> history = readHistory(preferences, clock.now());
    history.prepend(result);
    // The newest entry is at the front, so the cut drops the oldest.
    if (history.size() > historyLimit)
        history.resize(historyLimit);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SpeedTestResult &r : history)
        list.push_back(r.toJson());
    preferences.setValueOrThrow(historyKey, QString::fromStdString(list.dump()));
}

// Entries without a readable time stamp get the time of this call, so theirs differs from one load
// to the next.
QList<SpeedTestResult> SpeedTestService::loadHistory() const
{
    return readHistory(*m_setup.preferences, m_setup.clock->now());
}

void SpeedTestService::clearHistory()
{
    m_setup.preferences->removeOrThrow(historyKey);
}

// Saves by the same path as a finished test, so the error check and the length limit apply here
// too.
void SpeedTestService::_persistResult(const SpeedTestResult &result)
{
    persistInto(*m_setup.preferences, *m_setup.clock, result);
}
