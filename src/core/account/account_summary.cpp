/*
 * Turns an account record into the short texts and the yes-or-no answer that the account tab
 * shows.
 */
#include "account/account_summary.h"

#include "l10n/app_localizations.h"

#include <QStringList>

QString summariseMethods(const MeResponse &me, const AppLocalizations &texts)
{
    QStringList names;
    if (me.hasPassphrase)
        names.append(texts.accPassphrase());
    // The method's own name, the same in every language.
    if (me.hasPassword)
        names.append(QStringLiteral("email"));
    // Only this provider has a name here; an account whose sole method is another provider gets
    // the words for none.
    if (me.oauthProvider == u"google")
        names.append(QStringLiteral("Google"));
    if (names.isEmpty())
        return texts.accNoLoginMethods();
    return texts.accLinkedMethods(names.join(QStringLiteral(", ")));
}

QString profileTitle(const QString &email, const QString &accountNumber,
                     const AppLocalizations &texts)
{
    if (!email.isEmpty())
        return email;
    if (!accountNumber.isEmpty())
        return texts.accAccountLabel(accountNumber);
    return QStringLiteral("—");
}

bool hasAnyLoginMethod(const std::optional<MeResponse> &me)
{
    // Any non-empty provider counts, not just the one summariseMethods can name. A missing record
    // gives false.
    return me && (me->hasPassphrase || me->hasPassword || !me->oauthProvider.isEmpty());
}
