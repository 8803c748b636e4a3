#pragma once

#include "tunnel/tunnel_config.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

class LocationSelection;

// The managed tunnel configurations of a verified account configuration: one per node with an
// address, carrying the account's tunnel credentials and the selection's token fields.
QList<TunnelConfig> tunnelConfigsFromServerConfig(const nlohmann::ordered_json &config,
                                                  const LocationSelection &selection);

// The client's own tag of a configuration: issued_at|expires_at|sorted node hosts. It tells
// whether a configuration was already handed to the tunnel holder.
QString serverConfigTag(const nlohmann::ordered_json &config);
