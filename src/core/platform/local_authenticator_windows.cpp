/*
 * Asks Windows to verify the user, with each blocking WinRT wait moved to a worker so that the
 * awaiting coroutine only suspends. The three queries share one availability check. A prompt does
 * not repeat that check; it picks one of two request forms by whether an owner window was set
 * beforehand.
 */
#include "platform/local_authenticator_windows.h"

#ifdef Q_OS_WIN

#include "util/async.h"

#include <windows.h>

#include <UserConsentVerifierInterop.h>
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.Security.Credentials.UI.h>

namespace {
using winrt::Windows::Foundation::IAsyncOperation;
using winrt::Windows::Security::Credentials::UI::UserConsentVerificationResult;
using winrt::Windows::Security::Credentials::UI::UserConsentVerifier;
using winrt::Windows::Security::Credentials::UI::UserConsentVerifierAvailability;

QCoro::Task<bool> verifierAvailable()
{
    // The WinRT calls block until answered, so they run on a worker.
    auto call = onWorker([] {
        // Apartments belong to threads, so each worker lambda enters one before its first WinRT
        // call; it is multi-threaded because a blocking get() is not allowed in a single-threaded
        // apartment.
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
    // The check does not tell which methods are enrolled, so an available verifier is listed as
    // one generic entry, even if the user has only a PIN.
    if (co_await verifierAvailable())
        co_return QStringList{QStringLiteral("strong")};
    co_return QStringList{};
}

QCoro::Task<bool> WindowsLocalAuthenticator::authenticate(QString reason)
{
    // The text and the window handle are copied into locals so that the worker captures plain
    // values and does not reach back into this object.
    const std::wstring message = reason.toStdWString();
    const quintptr owner = m_owner;
    auto call = onWorker([message, owner] {
        winrt::init_apartment(winrt::apartment_type::multi_threaded);
        const winrt::hstring text(message);
        if (!owner) {
            return UserConsentVerifier::RequestVerificationAsync(text).get() ==
                   UserConsentVerificationResult::Verified;
        }
        // A desktop window has no core window: the request names the window it belongs to.
        const auto interop =
            winrt::get_activation_factory<UserConsentVerifier, IUserConsentVerifierInterop>();
        IAsyncOperation<UserConsentVerificationResult> operation{nullptr};
        // The interop call reports failure as an HRESULT, which check_hresult turns into an
        // exception, so the operation is waited on only after a successful start.
        winrt::check_hresult(interop->RequestVerificationForWindowAsync(
            reinterpret_cast<HWND>(owner), reinterpret_cast<HSTRING>(winrt::get_abi(text)),
            winrt::guid_of<IAsyncOperation<UserConsentVerificationResult>>(),
            winrt::put_abi(operation)));
        return operation.get() == UserConsentVerificationResult::Verified;
    });
    const bool verified = co_await std::move(call);
    co_return verified;
}

std::unique_ptr<LocalAuthenticator> LocalAuthenticator::createSystem()
{
    return std::make_unique<WindowsLocalAuthenticator>();
}

#endif
