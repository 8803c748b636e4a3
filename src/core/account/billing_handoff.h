#pragma once

#include <QCoroTask>
#include <QString>

class AccountProvider;
class LinkOpener;

// Opens the service's billing pages in the browser, signed in where possible: a one-time
// hand-off link for `returnPath` while there is a session, else the web site's root. The root is
// always that of the built-in control-plane address, even when the user set another server.
class BillingHandoff final
{
public:
    struct Outcome
    {
        bool opened = false;
        // The web site's root, for the user to open by hand when nothing could be opened.
        QString siteRoot;
    };

    // The built-in control-plane address without one trailing "/api" (and its slash).
    static QString siteRoot(const QString &builtInServerUrl);
    // Never fails: a failed hand-off request falls back to the root; a link the browser may
    // not open (anything but https) counts as not opened.
    static QCoro::Task<Outcome> open(AccountProvider &account, LinkOpener &links,
                                     QString returnPath);
};
