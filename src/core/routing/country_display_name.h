#pragma once

#include <QString>
#include <QStringList>

class AppLocalizations;

// The localised name of a two-letter country code; any other code, upper-cased as given.
QString countryDisplayName(const QString &code, const AppLocalizations &texts);

// The codes the catalogue names, in the order they are tested.
const QStringList &namedCountryCodes();
