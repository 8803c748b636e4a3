#pragma once

#include <QString>

class AppLocalizations;

// The message a failed approval of another device's sign-in shows, by the account holder's
// failure code; a code it does not name is quoted inside the generic message.
class QrApproveErrorText final
{
public:
    static QString forCode(const AppLocalizations &l10n, const QString &code);
};
