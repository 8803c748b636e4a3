#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "platform/local_authenticator.h"

// Windows user verification through the system's consent prompt (Windows Hello: face,
// fingerprint or the PIN). All three availability answers follow one question: whether the
// verification service is set up on this machine. A desktop process asks through the window
// interop form of the request, with the main window as the prompt's owner.
class WindowsLocalAuthenticator final : public LocalAuthenticator
{
public:
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<QStringList> enrolledBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason) override;
    void setOwnerWindow(quintptr nativeWindow) override { m_owner = nativeWindow; }

private:
    quintptr m_owner = 0;
};

#endif
