#pragma once

#include <QString>

// Masks what looks like a secret in one log line before the line leaves the machine: bearer
// tokens, and the values of keys that name a secret (tokens, keys, passwords, passphrases)
// in "key": "value", key=value and key: value forms.
QString redactLogLine(const QString &line);
