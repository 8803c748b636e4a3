#pragma once

#include "controlplane/records/me_response.h"

#include <QString>

#include <optional>

class AppLocalizations;

// What the account tab says about an account record, without widgets.

// "Linked: …" with the linked sign-in methods in a fixed order (passphrase, email, Google), or
// the words for none.
QString summariseMethods(const MeResponse &me, const AppLocalizations &texts);

// The profile card's title: the e-mail address, else "Account <number>", else "—".
QString profileTitle(const QString &email, const QString &accountNumber,
                     const AppLocalizations &texts);

// Whether the account has any sign-in method the methods page can speak of.
bool hasAnyLoginMethod(const std::optional<MeResponse> &me);
