#pragma once

#include <QCoroTask>
#include <QString>

class LockProvider;
class QWidget;

// Confirms that the person at the device is its owner before a sensitive action: biometric
// unlock where it is on, else the PIN. Without an app lock it warns and lets the user decide.
// True when the action may go on; never fails.
QCoro::Task<bool> showLocalAuthGate(QWidget *context, LockProvider &lock, QString reason);
