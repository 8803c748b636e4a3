#pragma once

#include <QDate>
#include <QString>

// A date the way the interface language writes it short, with the month abbreviated
// ("Dec 16, 2026" in English), always on the Gregorian calendar. `language` is a language code
// such as "en" or "fa"; an unknown one reads as English.
QString shortDate(const QDate &date, const QString &language);
