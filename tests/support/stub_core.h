#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QString>
#include <QStringList>

// Steers the stand-in native core (build/bin/libtavrin.so) through its TavrinStubControl export.
// The library is loaded from TAVRIN_TEST_BIN_DIR and stays loaded; a later load of the same file
// by the client's binding gets the same instance, so both see one state. Command formats are
// described in sim/tunnel_core/stub_control.h.
class StubCore final
{
public:
    struct Counters
    {
        qint64 returned = 0;
        qint64 freed = 0;
        qint64 outstanding = 0;
        qint64 unknownFrees = 0;
    };

    StubCore();
    Q_DISABLE_COPY_MOVE(StubCore)

    // The library file the stand-in is loaded from.
    static QString libraryPath();
    // The build of the stand-in that lacks TavrinGetListenAddr.
    static QString missingExportLibraryPath();

    bool isLoaded() const { return m_control != nullptr; }
    QString loadError() const { return m_error; }
    // An export of the loaded library, or nullptr.
    QFunctionPointer resolve(const char *exportName);

    // Runs one command; a refused command is logged and its response returned.
    QJsonObject command(const QJsonObject &command);

    void reset();
    void scriptResult(const QString &exportName, const QString &text, int delayMs = 0);
    void scriptNull(const QString &exportName);
    void scriptBytes(const QString &exportName, const QString &hex);
    void scriptInt(const QString &exportName, int value);
    // The export's own behaviour, after a delay.
    void scriptDelay(const QString &exportName, int delayMs);
    // Appends raw steps (objects as described in stub_control.h).
    void scriptSteps(const QString &exportName, const QJsonArray &steps, bool repeat = false);
    void hold(const QString &exportName);
    void release(const QString &exportName);
    // How many calls of the export wait on a hold right now.
    int waiting(const QString &exportName);
    void setConnectionState(const QString &word);
    void clearConnectionState();
    // Raw texts returned by TavrinGetStats in order, e.g. "[]" or a JSON object's text.
    void queueStats(const QStringList &frames);
    void externalStop();
    void externalStart(const QJsonObject &config, bool desktop = false);
    void setPolicyBundle(const QJsonObject &bundle);
    void setVerifyKey(const QString &publicKeyBase64Url);
    void setKillSwitchError(const QString &error);
    void setProbeTimeoutMs(int ms);
    // The in-process speed-test endpoint: milliseconds per header second, download rate.
    void setSpeedTest(int msPerSecond, double downloadMbps = 200);
    QJsonArray journal();
    // Journal entries of one export only.
    QJsonArray journal(const QString &exportName);
    void clearJournal();
    Counters counters();
    // The calling thread is the client's main thread from now on.
    void setMainThread();
    // Recorded settings: running, listen, kill switches, DNS, split tunnel, autostart, ...
    QJsonObject state();

private:
    using ControlFn = char *(*)(const char *);
    using FreeFn = void (*)(char *);

    QLibrary m_library;
    ControlFn m_control = nullptr;
    FreeFn m_free = nullptr;
    QString m_error;
};
