/*
 * Picks its way by the state of the lock: without a PIN a plain question decides, otherwise
 * biometrics go first where enabled, and the PIN prompt follows if they did not unlock. An
 * exception on the way counts as a refusal.
 */
#include "screens/lock/local_auth_gate.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "screens/lock/pin_prompt_dialog.h"
#include "widgets/dialogs.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<bool> showLocalAuthGate(QWidget *context, LockProvider &lock, QString reason)
{
    QPointer<QWidget> screen(context);
    try {
        if (!lock.hasPin()) {
            const auto l10n = AppLocalizations::current();
            auto asked =
                confirmDialog(context, {l10n->localAuthNoLockTitle(), l10n->localAuthNoLockBody(),
                                        l10n->localAuthContinue(), l10n->cancel(), false});
            const bool goOn = co_await std::move(asked);
            co_return goOn;
        }
        if (lock.biometricEnabled()) {
            auto biometric = lock.tryUnlockWithBiometric(reason);
            const bool unlocked = co_await std::move(biometric);
            if (unlocked)
                co_return true;
        }
        // The widget may have been destroyed during the biometric wait; without it there is
        // nothing to show the prompt on, so the answer is no.
        if (!screen)
            co_return false;
        auto prompt = PinPromptDialog::show(screen, lock);
        const bool confirmed = co_await std::move(prompt);
        co_return confirmed;
    } catch (...) {
        co_return false;
    }
}
