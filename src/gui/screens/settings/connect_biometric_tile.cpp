/*
 * Binds the shared biometric switch row to the lock holder's connect setting through a getter and
 * a setter; both capture `lock` by reference, so the holder must outlive the tile.
 */
#include "screens/settings/connect_biometric_tile.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"

ConnectBiometricTile::ConnectBiometricTile(LockProvider &lock, QWidget *parent)
    : BiometricSwitchTile(
          lock,
          {QStringLiteral("lock_clock"), &AppLocalizations::biometricConnectTitle,
           &AppLocalizations::biometricConnectDesc, QStringLiteral("security-connect-biometric")},
          [&lock] { return lock.requireBiometricOnConnect(); },
          [&lock](bool on) { return lock.setRequireBiometricOnConnect(on); }, parent)
{
}
