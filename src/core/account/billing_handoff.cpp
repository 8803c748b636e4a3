/*
 * Finds the web address for a billing visit and opens it in the browser, falling back from a
 * signed hand-off link to the site's root.
 */
#include "account/billing_handoff.h"

#include "account/account_provider.h"
#include "platform/link_opener.h"
#include "system/client_log.h"
#include "util/async.h"
#include "util/link_rule.h"

#include <QUrl>

QString BillingHandoff::siteRoot(const QString &builtInServerUrl)
{
    QString root = builtInServerUrl.trimmed();
    // "host/api//" first becomes "host/api" and then "host". The slashes must go first, or the
    // "/api" ending would not be recognised.
    while (root.endsWith(u'/'))
        root.chop(1);
    if (root.endsWith(QStringLiteral("/api")))
        root.chop(4);
    return root;
}

QCoro::Task<BillingHandoff::Outcome> BillingHandoff::open(AccountProvider &account,
                                                          LinkOpener &links, QString returnPath)
{
    Outcome outcome;
    outcome.siteRoot = siteRoot(account.defaultServerUrl());
    QUrl target;
    if (account.session()) {
        try {
            QCoro::Task<WebHandoff> request = account.createWebHandoff(returnPath);
            const WebHandoff handoff = co_await std::move(request);
            target = handoff.handoffUrl;
        } catch (...) {
            clientLog(QStringLiteral("[billing] hand-off request failed: ") +
                      describeException(std::current_exception()));
        }
    }
    // Reached with an empty target when there is no session or the hand-off request failed. Strict
    // parsing makes a malformed root invalid, so it is not opened below.
    if (target.isEmpty())
        target = QUrl(outcome.siteRoot, QUrl::StrictMode);
    if (target.isValid() && !target.isEmpty())
        outcome.opened = openLink(links, target, LinkScheme::https);
    co_return outcome;
}
