#include "screens/qr/qr_approve_error_text.h"

#include "l10n/app_localizations.h"

QString QrApproveErrorText::forCode(const AppLocalizations &l10n, const QString &code)
{
    // The code can no longer sign anybody in: the other device shows a new one.
    if (code == u"qr_nonce_expired" || code == u"qr_nonce_used")
        return l10n.qrLoginExpiredTitle();
    if (code == u"qr_approve_rate_limited")
        return l10n.lcRateLimited();
    if (code == u"not_logged_in" || code == u"unauthorized" || code == u"refresh_rejected")
        return l10n.errSessionExpired();
    if (code == u"network_error")
        return l10n.errNetworkError();
    if (code == u"server_error")
        return l10n.errServerError();
    if (code == u"unexpected_error")
        return l10n.errUnexpectedError();
    return l10n.amActionFailed(code);
}
