#pragma once

#include <QCoroTask>
#include <QString>

class AccountProvider;
class LinkOpener;
class QWidget;

// Whether the message after a failed hand-off still shows once the control that asked is gone.
enum class BillingNotice
{
    always,    // a banner: it may be dismissed while the browser is asked
    whileShown // a page: one that was left says nothing more
};

// Runs the billing hand-off for `returnPath` from a control in `from`'s window. When nothing
// could be opened, the web site's root is put on the clipboard and the window's snack bar says
// so; with `always` even when `from` has gone meanwhile.
QCoro::Task<void> openBilling(QWidget *from, AccountProvider &account, LinkOpener &links,
                              QString returnPath, BillingNotice notice = BillingNotice::always);
