#pragma once

#include <QCoroTask>
#include <QString>

class AccountProvider;
class LinkOpener;
class QWidget;

// Runs the billing hand-off for `returnPath` from a control in `from`'s window. When nothing
// could be opened, the web site's root is put on the clipboard and the window's snack bar says
// so, even when `from` has gone meanwhile.
QCoro::Task<void> openBilling(QWidget *from, AccountProvider &account, LinkOpener &links,
                              QString returnPath);
