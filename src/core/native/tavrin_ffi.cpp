/*
 * Loads the native core library on first use and calls its C exports. A method with a text result
 * passes pointers into local UTF-8 buffers to callText, which looks up the free function and the
 * export through resolved, makes the call and has takeResult copy, release and decode the answer.
 * The library handle, the cached export addresses and the search override share one Binding; its
 * mutex covers loading and lookup but is released before the export runs. init only loads the
 * library early, and no other method depends on it.
 */
#include "native/tavrin_ffi.h"

#include "native/core_call_error.h"
#include "native/core_console.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

#include <array>
#include <cstdint>
#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <QFile>

#include <dlfcn.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The values index both exportNames and Binding::resolved, so a new export needs the same position
// in this list and in exportNames, before Count. StartTunnel, for example, is 3, and
// exportNames[3] is "TavrinStartTunnel".
enum class Export : int
{
    FreeString,
    GetConnectionState,
    RecoverNetworking,
    StartTunnel,
    StartDesktopVPN,
    StopTunnel,
    GetStats,
    GetListenAddr,
    SetKillSwitch,
    SetDNSUpstream,
    UpdateStrategies,
    VerifyConfig,
    UpdateSplitTunnel,
    SetUserPolicyOverlay,
    GetPolicyStatus,
    GetPolicyCategoryRules,
    SetPolicyCategoryEnabled,
    TestConnection,
    TestConnectionFull,
    InstallAutostart,
    UninstallAutostart,
    IsAutostartInstalled,
    Count
};

// The size comes from Count: one name too many does not compile, but one too few does and leaves a
// null pointer in the last place.
constexpr std::array<const char *, static_cast<size_t>(Export::Count)> exportNames = {
    "TavrinFreeString",
    "TavrinGetConnectionState",
    "TavrinRecoverNetworking",
    "TavrinStartTunnel",
    "TavrinStartDesktopVPN",
    "TavrinStopTunnel",
    "TavrinGetStats",
    "TavrinGetListenAddr",
    "TavrinSetKillSwitch",
    "TavrinSetDNSUpstream",
    "TavrinUpdateStrategies",
    "TavrinVerifyConfig",
    "TavrinUpdateSplitTunnel",
    "TavrinSetUserPolicyOverlay",
    "TavrinGetPolicyStatus",
    "TavrinGetPolicyCategoryRules",
    "TavrinSetPolicyCategoryEnabled",
    "TavrinTestConnection",
    "TavrinTestConnectionFull",
    "TavrinInstallAutostart",
    "TavrinUninstallAutostart",
    "TavrinIsAutostartInstalled",
};

const char *nameOf(Export e)
{
    return exportNames[static_cast<size_t>(e)];
}

using FreeStringFn = void (*)(char *);
using Text0Fn = char *(*)();
using Text1Fn = char *(*)(char *);
using Text2Fn = char *(*)(char *, char *);
using Text3Fn = char *(*)(char *, char *, char *);
using Text5Fn = char *(*)(char *, char *, char *, char *, char *);
using FlagFn = char *(*)(std::int32_t);
using FlagTextFn = char *(*)(std::int32_t, char *);
using TextFlagFn = char *(*)(char *, std::int32_t);
using Int0Fn = std::int32_t (*)();

#ifdef Q_OS_WIN
// This name is joined to a folder, while bareLibraryName goes to the system's search. A search
// override replaces the bare name and the folder, but not this one.
constexpr QStringView libraryFile = u"tavrin.dll";
constexpr QStringView bareLibraryName = u"tavrin.dll";

QString lastWindowsError()
{
    // Read before anything else, since a later system call may overwrite the thread's last error.
    const DWORD code = GetLastError();
    wchar_t *buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
    // argument, hence the cast. IGNORE_INSERTS leaves placeholders in the message alone, as no
    // values for them are passed.
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // System messages end with a line break, which trimmed() removes. A code without a message,
    // say 12345, gives "error 12345".
    QString text =
        size ? QString::fromWCharArray(buffer, int(size)).trimmed() : u"error %1"_s.arg(code);
    // The buffer is still null when no message was found; LocalFree accepts that.
    LocalFree(buffer);
    return text;
}

// Never the current folder or PATH: a DLL planted there must not be loaded in our place.
class CoreLibrary final
{
public:
    static std::unique_ptr<CoreLibrary> open(const QString &name, bool isPath, QString *error)
    {
        // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR also looks for the library's own dependencies in its
        // folder, and requires `name` to be an absolute path. A bare name has no such folder and
        // is looked up beside the executable and in System32.
        const DWORD flags =
            isPath ? (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)
                   : (LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        // LoadLibraryExW expects backslashes in a path, while QDir builds it with forward slashes.
        const auto native = QDir::toNativeSeparators(name).toStdWString();
        HMODULE module = LoadLibraryExW(native.c_str(), nullptr, flags);
        if (!module) {
            *error = u"Cannot load library %1: %2"_s.arg(name, lastWindowsError());
            return nullptr;
        }
        // std::make_unique cannot reach the private constructor.
        return std::unique_ptr<CoreLibrary>(new CoreLibrary(module));
    }

    QFunctionPointer resolve(const char *symbol, QString *error) const
    {
        auto address = reinterpret_cast<QFunctionPointer>(GetProcAddress(m_module, symbol));
        if (!address)
            *error = u"Cannot resolve symbol \"%1\" in %2: %3"_s.arg(
                QString::fromLatin1(symbol), fileName(), lastWindowsError());
        return address;
    }

    QString fileName() const
    {
        // Holds 260 * 4 = 1040 characters, as paths can be longer than MAX_PATH. A failure gives
        // size 0 and so an empty name.
        wchar_t path[MAX_PATH * 4];
        const DWORD size = GetModuleFileNameW(m_module, path, DWORD(std::size(path)));
        return QDir::fromNativeSeparators(QString::fromWCharArray(path, int(size)));
    }

private:
    explicit CoreLibrary(HMODULE module)
        : m_module(module)
    {
    }
    HMODULE m_module; // never freed: the core stays mapped for the rest of the run
};
#else
constexpr QStringView libraryFile = u"libtavrin.so";
constexpr QStringView bareLibraryName = u"libtavrin.so";

// dlerror() clears the error it returns, so a second call for the same failure would only give the
// fallback text.
QString lastDlError()
{
    const char *error = dlerror();
    return error ? QString::fromLocal8Bit(error) : QStringLiteral("unknown dynamic loader error");
}

// dlopen itself rather than QLibrary: QLibrary retries name variants and reports the last one
// ("lib" prefixes, hardware-capability folders), which makes the error text misleading.
class CoreLibrary final
{
public:
    static std::unique_ptr<CoreLibrary> open(const QString &name, bool isPath, QString *error)
    {
        // RTLD_NOW makes missing symbols fail here, with an error text, instead of in the middle
        // of a later call. RTLD_LOCAL keeps the core's symbols from being used to resolve those of
        // libraries loaded later.
        Q_UNUSED(isPath) // a name without a slash goes through the loader's search, a path does not
        void *handle = dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            *error = u"Cannot load library %1: %2"_s.arg(name, lastDlError());
            return nullptr;
        }
        return std::unique_ptr<CoreLibrary>(new CoreLibrary(handle));
    }

    QFunctionPointer resolve(const char *symbol, QString *error) const
    {
        // Drops an error still pending from an earlier dl call, so that it cannot be reported for
        // this lookup.
        dlerror();
        auto address = reinterpret_cast<QFunctionPointer>(dlsym(m_handle, symbol));
        if (!address)
            *error = u"Cannot resolve symbol \"%1\" in %2: %3"_s.arg(QLatin1StringView(symbol),
                                                                     fileName(), lastDlError());
        return address;
    }

    // The file actually mapped: a bare name may have been satisfied by the search path.
    QString fileName() const
    {
        // dladdr finds the file that contains a given address, so one export is enough as an
        // anchor. If that export is missing, the name is empty although the library is loaded.
        Dl_info info{};
        void *anchor = dlsym(m_handle, exportNames.front());
        if (anchor && dladdr(anchor, &info) && info.dli_fname)
            return QFile::decodeName(info.dli_fname);
        return {};
    }

private:
    explicit CoreLibrary(void *handle)
        : m_handle(handle)
    {
    }
    void *m_handle; // never closed: the core stays mapped for the rest of the run
};
#endif

// The process-wide state, to be used only with `mutex` held. The addresses in `resolved` belong to
// `library`, so the two must be reset together; a null entry means that the export has not been
// found yet.
struct Binding
{
    QMutex mutex;
    std::unique_ptr<CoreLibrary> library;
    std::array<QFunctionPointer, static_cast<size_t>(Export::Count)> resolved{};
    std::optional<TavrinFFI::SearchOverride> search;
};

Binding &binding()
{
    // Built on first use, which C++ makes thread-safe, so it does not depend on the initialisation
    // order of other statics.
    static Binding instance;
    return instance;
}

// Caller holds the mutex. Bare name through the system's search first, then the folder of the
// running executable; a failure leaves nothing held so the next use tries again.
CoreLibrary &loadedLocked(Binding &b)
{
    if (b.library)
        return *b.library;
    // On Linux an override with bareName "" and folder "/tmp/core" goes straight to
    // /tmp/core/libtavrin.so. Without an override "libtavrin.so" is tried first, then the file of
    // that name beside the executable.
    const QString bareName = b.search ? b.search->bareName : bareLibraryName.toString();
    const QString folder = b.search ? b.search->folder : QCoreApplication::applicationDirPath();
    QString error;
    if (!bareName.isEmpty())
        b.library = CoreLibrary::open(bareName, false, &error);
    // When both attempts fail, this one overwrites `error`, so the exception names the path in the
    // folder and not the bare name.
    if (!b.library)
        b.library = CoreLibrary::open(QDir(folder).filePath(libraryFile.toString()), true, &error);
    if (!b.library)
        throw CoreCallError(error);
    return *b.library;
}

// Looks an export up once and keeps its address; a failed lookup leaves the slot null, so the next
// call tries again. Fn must match the export's C signature exactly, because the cast at the end is
// unchecked.
template<typename Fn>
Fn resolved(Export e)
{
    auto &b = binding();
    // Released on return, before the caller uses the pointer, so a long-running export does not
    // hold up calls from other threads. The pointer stays valid because the library is never
    // unmapped.
    QMutexLocker lock(&b.mutex);
    auto &library = loadedLocked(b);
    auto &slot = b.resolved[static_cast<size_t>(e)];
    if (!slot) {
        QString error;
        slot = library.resolve(nameOf(e), &error);
        if (!slot)
            throw CoreCallError(error);
    }
    return reinterpret_cast<Fn>(slot);
}

// Copies the result, hands it back to the core, and only then decodes it, so a malformed
// result is released too. A NULL result is never released.
QString takeResult(Export e, char *result, FreeStringFn freeString)
{
    if (!result)
        throw CoreCallError(u"%1 returned NULL"_s.arg(QLatin1StringView(nameOf(e))));
    const QByteArray bytes(result);
    freeString(result);
    // Stateless makes a sequence cut off at the end an error instead of something to be continued
    // by a next call. ConvertInitialBom keeps a leading byte order mark as a character instead of
    // dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // The decoder returns a lazy object, and the conversion to QString does the work. With `auto`
    // here, hasError() would be asked before anything was decoded.
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw CoreCallError(u"%1 returned malformed UTF-8"_s.arg(QLatin1StringView(nameOf(e))));
    return text;
}

// Resolves TavrinFreeString before the call, so a result is never left unreleased for want of it.
template<typename Fn, typename... Args>
QString callText(Export e, Args... args)
{
    const auto freeString = resolved<FreeStringFn>(Export::FreeString);
    const auto fn = resolved<Fn>(e);
    return takeResult(e, fn(args...), freeString);
}

// A fresh NUL-terminated UTF-8 buffer per text argument, freed when the call is over.
QByteArray buffer(const QString &text)
{
    // data() of an empty QByteArray points to a lone NUL, so an empty text reaches the core as ""
    // and not as a null pointer.
    return text.toUtf8();
}

std::int32_t flag(bool value)
{
    return value ? 1 : 0;
}

} // namespace

// Does not look up exports, so one that is missing shows only when it is first called. A failed
// load is not final either: the next call tries again and then raises.
void TavrinFFI::init()
{
    try {
        QString name;
        {
            // The lock ends before the print, since a test sink may itself call into the binding
            // and would otherwise wait for this mutex forever.
            auto &b = binding();
            QMutexLocker lock(&b.mutex);
            name = loadedLocked(b).fileName();
        }
        CoreConsole::print(u"[tavrin-ffi] dylib loaded: "_s + name);
    } catch (const std::exception &e) {
        CoreConsole::print(u"[tavrin-ffi] dylib load FAILED: "_s + QString::fromUtf8(e.what()));
    }
}

QString TavrinFFI::getConnectionState()
{
    return callText<Text0Fn>(Export::GetConnectionState);
}

QString TavrinFFI::recoverNetworking()
{
    return callText<Text0Fn>(Export::RecoverNetworking);
}

QString TavrinFFI::startTunnel(const QString &configJson)
{
    // The export gets only a pointer into this local, which is valid until the method returns.
    auto json = buffer(configJson);
    return callText<Text1Fn>(Export::StartTunnel, json.data());
}

QString TavrinFFI::startDesktopVPN(const QString &configJson)
{
    auto json = buffer(configJson);
    return callText<Text1Fn>(Export::StartDesktopVPN, json.data());
}

QString TavrinFFI::stopTunnel()
{
    return callText<Text0Fn>(Export::StopTunnel);
}

QString TavrinFFI::getStats()
{
    return callText<Text0Fn>(Export::GetStats);
}

QString TavrinFFI::getListenAddr()
{
    return callText<Text0Fn>(Export::GetListenAddr);
}

QString TavrinFFI::setKillSwitch(bool on)
{
    return callText<FlagFn>(Export::SetKillSwitch, flag(on));
}

QString TavrinFFI::setDnsUpstream(const QString &dnsServer)
{
    auto server = buffer(dnsServer);
    return callText<Text1Fn>(Export::SetDNSUpstream, server.data());
}

QString TavrinFFI::updateStrategies(const QString &strategiesJson)
{
    auto json = buffer(strategiesJson);
    return callText<Text1Fn>(Export::UpdateStrategies, json.data());
}

QString TavrinFFI::verifyConfig(const QString &configJson)
{
    auto json = buffer(configJson);
    // The export has a second text parameter, which is always passed as "".
    auto unused = buffer(QString());
    return callText<Text2Fn>(Export::VerifyConfig, json.data(), unused.data());
}

QString TavrinFFI::updateSplitTunnel(const QString &excludedCidrsJson,
                                     const QString &excludedDomainsJson)
{
    auto cidrs = buffer(excludedCidrsJson);
    auto domains = buffer(excludedDomainsJson);
    return callText<Text2Fn>(Export::UpdateSplitTunnel, cidrs.data(), domains.data());
}

QString TavrinFFI::setUserPolicyOverlay(bool policyDisabled, const QString &overlayJson)
{
    auto overlay = buffer(overlayJson);
    // The flag comes first here but last in setPolicyCategoryEnabled. The compiler checks the
    // arguments against the Fn type, but cannot check that type against the export.
    return callText<FlagTextFn>(Export::SetUserPolicyOverlay, flag(policyDisabled), overlay.data());
}

QString TavrinFFI::getPolicyStatus()
{
    return callText<Text0Fn>(Export::GetPolicyStatus);
}

QString TavrinFFI::getPolicyCategoryRules(const QString &code)
{
    auto category = buffer(code);
    return callText<Text1Fn>(Export::GetPolicyCategoryRules, category.data());
}

QString TavrinFFI::setPolicyCategoryEnabled(const QString &code, bool enabled)
{
    auto category = buffer(code);
    return callText<TextFlagFn>(Export::SetPolicyCategoryEnabled, category.data(), flag(enabled));
}

QString TavrinFFI::testConnection(const QString &server, const QString &sni,
                                  const QString &fingerprint)
{
    auto a = buffer(server);
    auto b = buffer(sni);
    auto c = buffer(fingerprint);
    return callText<Text3Fn>(Export::TestConnection, a.data(), b.data(), c.data());
}

QString TavrinFFI::testConnectionFull(const QString &server, const QString &sni,
                                      const QString &fingerprint, const QString &transport,
                                      const QString &psk)
{
    // All five are passed as char *, so two in the wrong order would still compile.
    auto a = buffer(server);
    auto b = buffer(sni);
    auto c = buffer(fingerprint);
    auto d = buffer(transport);
    auto e = buffer(psk);
    return callText<Text5Fn>(Export::TestConnectionFull, a.data(), b.data(), c.data(), d.data(),
                             e.data());
}

QString TavrinFFI::installAutostart()
{
    auto unused = buffer(QString());
    return callText<Text1Fn>(Export::InstallAutostart, unused.data());
}

QString TavrinFFI::uninstallAutostart()
{
    return callText<Text0Fn>(Export::UninstallAutostart);
}

bool TavrinFFI::isAutostartInstalled()
{
    // Bypasses callText because the export returns a number: there is nothing to release or
    // decode. A missing library or export still raises in resolved.
    return resolved<Int0Fn>(Export::IsAutostartInstalled)() != 0;
}

QString TavrinFFI::loadedFileName()
{
    auto &b = binding();
    QMutexLocker lock(&b.mutex);
    // Reads the handle directly instead of through loadedLocked, so that asking for the name never
    // loads the library.
    return b.library ? b.library->fileName() : QString();
}

void TavrinFFI::setSearchOverride(std::optional<SearchOverride> search)
{
    auto &b = binding();
    QMutexLocker lock(&b.mutex);
    // Takes effect at the next load only; a library that is already held stays in use until
    // forgetLibraryForTests.
    b.search = std::move(search);
}

void TavrinFFI::forgetLibraryForTests()
{
    auto &b = binding();
    QMutexLocker lock(&b.mutex);
    b.library.reset();
    // Needed along with the reset: a slot that is still filled would send calls to the old library
    // after another one has been loaded.
    b.resolved.fill(nullptr);
}
