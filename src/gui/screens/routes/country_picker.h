#pragma once

#include "controlplane/records/location_country.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;
class QWidget;

// Asks for the home country among `countries`, ordered by their names: the code as served, ""
// for "Not set", or nothing when the user cancelled.
QCoro::Task<std::optional<QString>> showCountryPicker(QWidget *parent,
                                                      QList<LocationCountry> countries,
                                                      std::optional<QString> currentHome);

// The picker's order: by display name, compared code unit by code unit.
QList<LocationCountry> countryPickerOrder(QList<LocationCountry> countries,
                                          const AppLocalizations &texts);
