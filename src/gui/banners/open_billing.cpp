/*
 * Waits for the billing hand-off and falls back to the clipboard and a message when nothing
 * opened. What the fallback needs from the asking widget is fetched before the wait, because the
 * widget may be deleted during it.
 */
#include "banners/open_billing.h"

#include "account/account_provider.h"
#include "account/billing_handoff.h"
#include "l10n/app_localizations.h"
#include "widgets/snack_bar_host.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

QCoro::Task<void> openBilling(QWidget *from, AccountProvider &account, LinkOpener &links,
                              QString returnPath, BillingNotice notice)
{
    QPointer<QWidget> asker(from);
    // The window's message host outlives the banner that asked.
    QPointer<SnackBarHost> host(SnackBarHost::of(from));
    const auto texts = AppLocalizations::of(from);
    QCoro::Task<BillingHandoff::Outcome> handoff =
        BillingHandoff::open(account, links, std::move(returnPath));
    const BillingHandoff::Outcome outcome = co_await std::move(handoff);
    if (outcome.opened)
        co_return;
    // Copied before the notice is looked at, so the address is there even when no message follows.
    QGuiApplication::clipboard()->setText(outcome.siteRoot);
    if (notice == BillingNotice::whileShown && !asker)
        co_return;
    if (host && texts)
        host->showMessage(texts->couldNotOpenBrowser(outcome.siteRoot));
}
