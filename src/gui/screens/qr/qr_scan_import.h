#pragma once

#include "screens/qr/qr_scanner_screen.h"

#include <QCoroTask>

class AccountProvider;
class LockProvider;
class QWidget;
class TunnelProvider;

// The connect screen's scan: the scanner in "either" mode, then a sign-in link of another device
// goes to the approval page and a tunnel link is imported as a new saved configuration. Every
// outcome is a transient message, shown only while `context` still exists; never fails.
class QrScanImport final
{
public:
    QrScanImport() = delete;

    static QCoro::Task<void> run(QWidget *context, AccountProvider &account, TunnelProvider &tunnel,
                                 LockProvider &lock, QrScannerSeams scanner = {});
};
