#pragma once

#include "controlplane/records/device_session.h"

#include <QCoroTask>
#include <QList>

class AccountProvider;

// The account's sessions as served, like AccountProvider::listSessions, except that a failed
// request reaches the caller: the sessions page tells a failure from an account without
// sessions. Signed out it gives an empty list.
QCoro::Task<QList<DeviceSession>> listSessionsOrFail(AccountProvider &account);
