#pragma once

#include "controlplane/records/location_country.h"
#include "routing/auto_routing_pref.h"

#include <QCoroTask>
#include <QList>

#include <functional>

class QWidget;

// The exit-filter dialog: the controls over its own copy of `filter`; every new filter is shown
// and handed to `change` at once, so closing it in any way keeps what was changed.
QCoro::Task<void> showExitFilterSheet(QWidget *parent, QList<LocationCountry> countries,
                                      std::function<void(const AutoRoutingPref &)> change,
                                      AutoRoutingPref filter);
