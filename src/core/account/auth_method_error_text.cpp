/*
 * Picks the message for a failed change of sign-in methods by rethrowing the stored exception and
 * catching it by type.
 */
#include "account/auth_method_error_text.h"

#include "account/account_state_error.h"
#include "controlplane/api_exception.h"
#include "controlplane/auth_exception.h"
#include "l10n/app_localizations.h"
#include "util/async.h"

QString authMethodErrorText(const AppLocalizations &texts, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        // The known codes are tested first, then the raw HTTP form, so "HTTP 502: ..." is shown as
        // "HTTP 502" and other messages fall through to the full text.
        if (e.message() == u"last_auth_method")
            return texts.amLastAuthMethod();
        if (e.message() == u"email_taken")
            return texts.amEmailTaken();
        // "HTTP <status>: <body>" keeps only its head.
        if (e.message().startsWith(u"HTTP "))
            return texts.amActionFailed(QStringLiteral("HTTP ") + QString::number(e.statusCode()));
        return texts.amActionFailed(e.toString());
    } catch (const AuthException &e) {
        return texts.amAuthError(e.code());
    } catch (const AccountStateError &e) {
        // This code is returned as it stands, without a translated sentence around it.
        return e.code();
    } catch (...) {
        return texts.amActionFailed(describeException(std::current_exception()));
    }
}
