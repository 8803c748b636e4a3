/*
 * Maps error codes to translated messages through one chain of comparisons per screen. The
 * functions keep no state and take the catalogue from the caller, so the language is the one of
 * the catalogue passed in. The same code can give different words on different screens, and a new
 * code has to be added to each table that should name it.
 */
#include "screens/signin/sign_in_error_text.h"

#include "l10n/app_localizations.h"

namespace {
// Two codes stand for the same case, and both tables that use this helper give them one message.
bool isProofRequired(const QString &code)
{
    return code == u"signup_proof_required" || code == u"captcha_required";
}
bool isProofFailed(const QString &code)
{
    return code == u"signup_proof_failed" || code == u"captcha_failed";
}
} // namespace

// The widest of the tables. A code it lacks, such as "rate_limited", ends in the generic message
// with the code inside.
QString SignInErrorText::loginScreen(const AppLocalizations &l10n, const QString &code)
{
    if (code == u"invalid_credentials")
        return l10n.errInvalidCredentials();
    if (code == u"device_limit_reached")
        return l10n.errDeviceLimit();
    if (code == u"refresh_rejected")
        return l10n.errSessionExpired();
    if (code == u"handoff_expired")
        return l10n.errHandoffExpired();
    if (code == u"email_taken")
        return l10n.emailAlreadyRegistered();
    if (code == u"weak_password")
        return l10n.passwordTooWeak();
    if (isProofRequired(code))
        return l10n.errSignupProofRequired();
    if (isProofFailed(code))
        return l10n.errSignupProofFailed();
    // A missing server address is told as an unreachable server here, while the other three tables
    // have a message of their own for it.
    if (code == u"server_url_missing")
        return l10n.errServerUnreachable();
    if (code == u"network_error")
        return l10n.errNetworkError();
    if (code == u"server_error")
        return l10n.errServerError();
    if (code == u"unexpected_error")
        return l10n.errUnexpectedError();
    return l10n.errLoginFailedGeneric(code);
}

// The only table that names "invalid_code", "code_exhausted" and "rate_limited". Its server and
// network messages, and its generic one, are shared with passphraseLoginScreen().
QString SignInErrorText::loginCodeScreen(const AppLocalizations &l10n, const QString &code)
{
    if (code == u"invalid_code")
        return l10n.lcInvalidCode();
    if (code == u"code_exhausted")
        return l10n.lcCodeExhausted();
    if (code == u"rate_limited")
        return l10n.lcRateLimited();
    if (code == u"server_url_missing")
        return l10n.lcErrorServerUrlMissing();
    if (code == u"network_error")
        return l10n.lcErrorNetwork();
    if (code == u"server_error")
        return l10n.lcErrorServer();
    return l10n.pliLoginFailed(code);
}

// Only the wrong-credentials message is particular to this table; a code such as
// "device_limit_reached" falls through to the generic one.
QString SignInErrorText::passphraseLoginScreen(const AppLocalizations &l10n, const QString &code)
{
    if (code == u"invalid_credentials")
        return l10n.pliInvalidCredentials();
    if (code == u"server_url_missing")
        return l10n.lcErrorServerUrlMissing();
    if (code == u"network_error")
        return l10n.lcErrorNetwork();
    if (code == u"server_error")
        return l10n.lcErrorServer();
    return l10n.pliLoginFailed(code);
}

// Has no entry for wrong credentials, but covers the device limit and the sign-up proof, whose
// messages are the same as in loginScreen().
QString SignInErrorText::passphraseSignupScreen(const AppLocalizations &l10n, const QString &code)
{
    if (code == u"server_url_missing")
        return l10n.psuErrorServerUrlMissing();
    if (code == u"network_error")
        return l10n.psuErrorNetwork();
    if (code == u"server_error")
        return l10n.psuErrorServer();
    if (code == u"device_limit_reached")
        return l10n.psuErrorDeviceLimit();
    if (isProofRequired(code))
        return l10n.errSignupProofRequired();
    if (isProofFailed(code))
        return l10n.errSignupProofFailed();
    return l10n.psuErrorGeneric(code);
}
