#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

// The host's local user verification (Windows Hello and the like). Queries and prompts may
// throw when the host service fails; callers turn that into "not verified".
class LocalAuthenticator
{
public:
    virtual ~LocalAuthenticator() = default;

    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    virtual QCoro::Task<QStringList> enrolledBiometrics() = 0;
    // Shows the host's user-verification prompt with `reason`; true when the user passed it.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
    // The native handle of the window the prompt belongs to (a desktop process must name it for
    // the prompt to show over it); 0 for none. Hosts that need none ignore it.
    virtual void setOwnerWindow(quintptr nativeWindow) { Q_UNUSED(nativeWindow); }

    // The implementation for the host the client was built for.
    static std::unique_ptr<LocalAuthenticator> createSystem();
};
