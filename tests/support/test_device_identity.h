#pragma once

#include "account/device_identity.h"

// The device identity the account-service tests sign in with.
inline DeviceIdentity testDeviceIdentity()
{
    DeviceIdentity id;
    id.deviceId = QStringLiteral("11111111-2222-4333-8444-555555555555");
    id.platform = QStringLiteral("linux");
    id.hwIdKind = QStringLiteral("cookie");
    return id;
}
