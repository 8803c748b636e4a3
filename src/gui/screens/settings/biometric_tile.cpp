/*
 * Supplies the shared switch row with its icon, texts and object name, and with callbacks that
 * capture the lock by reference, so it must outlive the tile.
 */
#include "screens/settings/biometric_tile.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"

BiometricTile::BiometricTile(LockProvider &lock, QWidget *parent)
    : BiometricSwitchTile(
          lock,
          {QStringLiteral("fingerprint"), &AppLocalizations::lockBiometric,
           &AppLocalizations::lockBiometricDesc, QStringLiteral("security-biometric")},
          [&lock] { return lock.biometricEnabled(); },
          [&lock](bool on) { return lock.setBiometricEnabled(on); }, parent)
{
}
