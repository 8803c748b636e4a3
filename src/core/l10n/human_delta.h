#pragma once

#include <QDateTime>
#include <QString>

class AppLocalizations;

// How long ago `time` was, as the lists of tickets, sessions and devices show it: "just now" under
// a minute (and for a time in the future), then whole minutes, hours and days (each truncated),
// and from 30 days on the local date as yyyy-MM-dd in every language.
QString humanDelta(const AppLocalizations &texts, const QDateTime &now, const QDateTime &time);
