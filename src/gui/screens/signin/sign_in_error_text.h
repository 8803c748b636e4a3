#pragma once

#include <QString>

class AppLocalizations;

// The messages the sign-in screens show for the account holder's sign-in error codes. Each screen
// has its own table; a code a table does not name is quoted inside that screen's generic message.
class SignInErrorText final
{
public:
    static QString loginScreen(const AppLocalizations &l10n, const QString &code);
    static QString loginCodeScreen(const AppLocalizations &l10n, const QString &code);
    static QString passphraseLoginScreen(const AppLocalizations &l10n, const QString &code);
    static QString passphraseSignupScreen(const AppLocalizations &l10n, const QString &code);
};
