/*
 * Compares the code with four exact, case-sensitive literals in turn and returns the text of the
 * match; an empty code falls through to the generic text too.
 */
#include "l10n/promo_error_text.h"

#include "l10n/app_localizations.h"

QString promoErrorText(const QString &code, const AppLocalizations &texts)
{
    if (code == u"promo_not_found")
        return texts.promoNotFound();
    if (code == u"promo_unavailable")
        return texts.promoUnavailable();
    if (code == u"promo_already_used")
        return texts.promoAlreadyUsed();
    if (code == u"promo_invalid")
        return texts.promoInvalid();
    return texts.promoErrorGeneric();
}
