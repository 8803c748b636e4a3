#pragma once

#include <QString>

#include <exception>

class AppLocalizations;

// The message for a failed change of the sign-in methods. Known refusals get their own words;
// a control-plane refusal without a known code is named by its status only, never by the body
// the server sent, which is not meant for people and may be long.
QString authMethodErrorText(const AppLocalizations &texts, std::exception_ptr error);
