#pragma once

#include "screens/settings/biometric_switch_tile.h"

// The switch row of the biometric confirmation before every connect.
class ConnectBiometricTile final : public BiometricSwitchTile
{
    Q_OBJECT

public:
    explicit ConnectBiometricTile(LockProvider &lock, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ConnectBiometricTile)
};
