/*
 * Each coroutine ends with a fixed negative answer without awaiting anything, and the factory is
 * compiled only off Windows, where it would clash with that host's own definition.
 */
#include "platform/local_authenticator_linux.h"

QCoro::Task<bool> LinuxLocalAuthenticator::isDeviceSupported()
{
    co_return false;
}

QCoro::Task<bool> LinuxLocalAuthenticator::canCheckBiometrics()
{
    co_return false;
}

QCoro::Task<QStringList> LinuxLocalAuthenticator::enrolledBiometrics()
{
    co_return QStringList{};
}

QCoro::Task<bool> LinuxLocalAuthenticator::authenticate(QString)
{
    co_return false;
}

#ifndef Q_OS_WIN
std::unique_ptr<LocalAuthenticator> LocalAuthenticator::createSystem()
{
    return std::make_unique<LinuxLocalAuthenticator>();
}
#endif
