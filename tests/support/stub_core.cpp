/*
 * Builds small JSON commands, passes them to a native library loaded at run time, and reads the
 * JSON replies. The constructor loads the library and resolves two exports, one that takes
 * commands and one that releases the answers. The scripting, setting and query methods all go
 * through command(), which makes the native call on the caller's thread and blocks until it
 * returns. Apart from the load error, the object caches nothing from the core, so each query asks
 * again. After a failed load, setters have no effect and queries yield empty or zero values.
 */
#include "support/stub_core.h"

#include <QDebug>
#include <QJsonDocument>
#include <QProcessEnvironment>

namespace {

// Read on each call. When the variable is unset the value is empty, and the paths built from it
// start at the filesystem root.
QString binDir()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("TAVRIN_TEST_BIN_DIR"));
}

QString libraryFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("tavrin.dll");
#else
    return QStringLiteral("libtavrin.so");
#endif
}

QJsonObject forExport(const char *cmd, const QString &exportName)
{
    return QJsonObject{{QStringLiteral("cmd"), QString::fromUtf8(cmd)},
                       {QStringLiteral("export"), exportName}};
}

} // namespace

QString StubCore::libraryPath()
{
    return binDir() + u'/' + libraryFileName();
}

// Same file name as the normal build, told apart only by its directory.
QString StubCore::missingExportLibraryPath()
{
    return binDir() + QStringLiteral("/variants/missing_export/") + libraryFileName();
}

StubCore::StubCore()
    : m_library(libraryPath())
{
    // A failed load does not throw: m_control stays null, so isLoaded() is false and command()
    // answers with m_error.
    if (!m_library.load()) {
        m_error = m_library.errorString();
        qWarning().noquote() << "stand-in core not loaded:" << m_error;
        return;
    }
    m_control = reinterpret_cast<ControlFn>(m_library.resolve("TavrinStubControl"));
    m_free = reinterpret_cast<FreeFn>(m_library.resolve("TavrinFreeString"));
    if (!m_control || !m_free) {
        // Clearing m_control when either export is missing keeps one rule: a non-null m_control
        // implies a non-null m_free, so command() tests only the first.
        m_control = nullptr;
        m_error = QStringLiteral("stand-in core lacks its control export");
    }
}

QFunctionPointer StubCore::resolve(const char *exportName)
{
    // Asks the library rather than m_control, so exports can still be looked up when the control
    // export is absent.
    return m_library.isLoaded() ? m_library.resolve(exportName) : nullptr;
}

QJsonObject StubCore::command(const QJsonObject &command)
{
    if (!m_control)
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), m_error}};
    // Named so that the buffer behind constData() outlives the native call.
    const QByteArray text = QJsonDocument(command).toJson(QJsonDocument::Compact);
    char *answer = m_control(text.constData());
    // Copies the answer before it is released. A null answer becomes empty text, which parses to
    // an empty object without "ok" and is logged as refused.
    const QByteArray reply(answer ? answer : "");
    m_free(answer);
    const QJsonObject response = QJsonDocument::fromJson(reply).object();
    if (!response.value(QStringLiteral("ok")).toBool())
        qWarning().noquote() << "stand-in core refused" << text << ":" << reply;
    return response;
}

void StubCore::reset()
{
    command({{QStringLiteral("cmd"), QStringLiteral("reset")}});
}

void StubCore::scriptSteps(const QString &exportName, const QJsonArray &steps, bool repeat)
{
    auto cmd = forExport("script", exportName);
    cmd.insert(QStringLiteral("steps"), steps);
    cmd.insert(QStringLiteral("repeat"), repeat);
    command(cmd);
}

// With text "[]" and delay 50 the step is {"text":"[]","delay_ms":50}; a delay of zero or less
// leaves the key out.
void StubCore::scriptResult(const QString &exportName, const QString &text, int delayMs)
{
    QJsonObject step{{QStringLiteral("text"), text}};
    if (delayMs > 0)
        step.insert(QStringLiteral("delay_ms"), delayMs);
    scriptSteps(exportName, QJsonArray{step});
}

void StubCore::scriptNull(const QString &exportName)
{
    scriptSteps(exportName, QJsonArray{QJsonObject{{QStringLiteral("null"), true}}});
}

void StubCore::scriptBytes(const QString &exportName, const QString &hex)
{
    scriptSteps(exportName, QJsonArray{QJsonObject{{QStringLiteral("hex"), hex}}});
}

void StubCore::scriptInt(const QString &exportName, int value)
{
    scriptSteps(exportName, QJsonArray{QJsonObject{{QStringLiteral("int"), value}}});
}

void StubCore::scriptDelay(const QString &exportName, int delayMs)
{
    // The step carries no result key, only the delay.
    scriptSteps(exportName, QJsonArray{QJsonObject{{QStringLiteral("delay_ms"), delayMs}}});
}

void StubCore::hold(const QString &exportName)
{
    command(forExport("hold", exportName));
}

void StubCore::release(const QString &exportName)
{
    command(forExport("release", exportName));
}

int StubCore::waiting(const QString &exportName)
{
    const auto response = command({{QStringLiteral("cmd"), QStringLiteral("status")}});
    // A reply with "waiting":{"X":2} gives 2 for X. An absent name gives 0, and so does a failed
    // command, so 0 alone does not prove the core answered.
    return response.value(QStringLiteral("waiting")).toObject().value(exportName).toInt();
}

void StubCore::setConnectionState(const QString &word)
{
    command({{QStringLiteral("cmd"), QStringLiteral("set_connection_state")},
             {QStringLiteral("state"), word}});
}

void StubCore::clearConnectionState()
{
    // The same command as setConnectionState(), with JSON null in place of a word; an empty string
    // would be a different value.
    command({{QStringLiteral("cmd"), QStringLiteral("set_connection_state")},
             {QStringLiteral("state"), QJsonValue::Null}});
}

void StubCore::queueStats(const QStringList &frames)
{
    // Each frame travels as a JSON string and is not parsed here, so malformed text can be queued
    // too.
    command({{QStringLiteral("cmd"), QStringLiteral("queue_stats")},
             {QStringLiteral("frames"), QJsonArray::fromStringList(frames)}});
}

void StubCore::externalStop()
{
    command({{QStringLiteral("cmd"), QStringLiteral("external_stop")}});
}

void StubCore::externalStart(const QJsonObject &config, bool desktop)
{
    command({{QStringLiteral("cmd"), QStringLiteral("external_start")},
             {QStringLiteral("config"), config},
             {QStringLiteral("desktop"), desktop}});
}

void StubCore::setPolicyBundle(const QJsonObject &bundle)
{
    command({{QStringLiteral("cmd"), QStringLiteral("set_policy")},
             {QStringLiteral("bundle"), bundle}});
}

void StubCore::setVerifyKey(const QString &publicKeyBase64Url)
{
    command({{QStringLiteral("cmd"), QStringLiteral("set_verify_key")},
             {QStringLiteral("key"), publicKeyBase64Url}});
}

void StubCore::setKillSwitchError(const QString &error)
{
    command({{QStringLiteral("cmd"), QStringLiteral("set_kill_switch_error")},
             {QStringLiteral("error"), error}});
}

void StubCore::setProbeTimeoutMs(int ms)
{
    command({{QStringLiteral("cmd"), QStringLiteral("set_probe_timeout_ms")},
             {QStringLiteral("ms"), ms}});
}

void StubCore::setSpeedTest(int msPerSecond, double downloadMbps)
{
    // Both values are sent every time, so leaving out the rate sends its default of 200 instead of
    // keeping an earlier one.
    command({{QStringLiteral("cmd"), QStringLiteral("set_speed_test")},
             {QStringLiteral("ms_per_second"), msPerSecond},
             {QStringLiteral("download_mbps"), downloadMbps}});
}

QJsonArray StubCore::journal()
{
    return command({{QStringLiteral("cmd"), QStringLiteral("journal")}})
        .value(QStringLiteral("calls"))
        .toArray();
}

QJsonArray StubCore::journal(const QString &exportName)
{
    QJsonArray calls;
    // Fetches the whole journal and filters it here by exact, case-sensitive name, keeping the
    // order of the entries.
    for (const auto &call : journal()) {
        if (call.toObject().value(QStringLiteral("export")).toString() == exportName)
            calls.append(call);
    }
    return calls;
}

void StubCore::clearJournal()
{
    command({{QStringLiteral("cmd"), QStringLiteral("clear_journal")}});
}

StubCore::Counters StubCore::counters()
{
    const auto response = command({{QStringLiteral("cmd"), QStringLiteral("counters")}});
    // Filled by position, so this order must match the fields of Counters; all are qint64, and a
    // swap would compile unnoticed.
    return {response.value(QStringLiteral("returned")).toInteger(),
            response.value(QStringLiteral("freed")).toInteger(),
            response.value(QStringLiteral("outstanding")).toInteger(),
            response.value(QStringLiteral("unknown_frees")).toInteger()};
}

void StubCore::setMainThread()
{
    // The command names no thread, so call this from the thread that is to be marked.
    command({{QStringLiteral("cmd"), QStringLiteral("set_main_thread")}});
}

QJsonObject StubCore::state()
{
    return command({{QStringLiteral("cmd"), QStringLiteral("status")}})
        .value(QStringLiteral("state"))
        .toObject();
}
