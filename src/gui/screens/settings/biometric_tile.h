#pragma once

#include "screens/settings/biometric_switch_tile.h"

// The switch row of biometric unlock.
class BiometricTile final : public BiometricSwitchTile
{
    Q_OBJECT

public:
    explicit BiometricTile(LockProvider &lock, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(BiometricTile)
};
