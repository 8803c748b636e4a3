#include "platform/local_authenticator_windows.h"

#ifdef Q_OS_WIN

#include "util/async.h"

#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.Security.Credentials.UI.h>

namespace {
using winrt::Windows::Security::Credentials::UI::UserConsentVerificationResult;
using winrt::Windows::Security::Credentials::UI::UserConsentVerifier;
using winrt::Windows::Security::Credentials::UI::UserConsentVerifierAvailability;

QCoro::Task<bool> verifierAvailable()
{
    // The WinRT calls block until answered, so they run on a worker.
    auto call = onWorker([] {
        winrt::init_apartment(winrt::apartment_type::multi_threaded);
        return UserConsentVerifier::CheckAvailabilityAsync().get() ==
               UserConsentVerifierAvailability::Available;
    });
    co_return co_await std::move(call);
}
} // namespace

QCoro::Task<bool> WindowsLocalAuthenticator::isDeviceSupported()
{
    co_return co_await verifierAvailable();
}

QCoro::Task<bool> WindowsLocalAuthenticator::canCheckBiometrics()
{
    co_return co_await verifierAvailable();
}

QCoro::Task<QStringList> WindowsLocalAuthenticator::enrolledBiometrics()
{
    if (co_await verifierAvailable())
        co_return QStringList{QStringLiteral("strong")};
    co_return QStringList{};
}

QCoro::Task<bool> WindowsLocalAuthenticator::authenticate(QString reason)
{
    const std::wstring message = reason.toStdWString();
    auto call = onWorker([message] {
        winrt::init_apartment(winrt::apartment_type::multi_threaded);
        return UserConsentVerifier::RequestVerificationAsync(winrt::hstring(message)).get() ==
               UserConsentVerificationResult::Verified;
    });
    co_return co_await std::move(call);
}

std::unique_ptr<LocalAuthenticator> LocalAuthenticator::createSystem()
{
    return std::make_unique<WindowsLocalAuthenticator>();
}

#endif
