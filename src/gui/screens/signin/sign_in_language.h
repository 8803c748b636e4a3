#pragma once

#include <QString>

class QObject;

// The language code sent with sign-in and sign-up requests: the interface language ("en_US" →
// "en") when the sign-in contract lists it ("ru", "en", "zh", "fa"), else "". Kazakh is sent as
// "" here, as the contract has it; other requests carry "kk".
QString signInLanguage(const QString &localeName);
// The same for the catalogue in use around `context`.
QString currentSignInLanguage(const QObject *context);
