#pragma once

#include "platform/local_authenticator.h"

// Linux has no user-verification service the client can use: nothing is supported and every
// prompt is refused.
class LinuxLocalAuthenticator final : public LocalAuthenticator
{
public:
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<QStringList> enrolledBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason) override;
};
