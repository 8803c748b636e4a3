#pragma once

#include <QString>

class QObject;

// The language code sent with sign-in and sign-up requests: the interface language ("en_US" →
// "en") when the control plane knows it ("ru", "en", "zh", "fa", "kk"), else "".
QString signInLanguage(const QString &localeName);
// The same for the catalogue in use around `context`.
QString currentSignInLanguage(const QObject *context);
