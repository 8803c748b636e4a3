#pragma once

#include "sim_state.h"

// Fixed demonstration data: the node table, promo codes and an account's billing and usage
// history. Node hosts are filled in when the node listeners are open.
namespace SimDemoData {

void seedNodes(SimState &state);
void seedPromos(SimState &state);
// An announcement, the update channels and the service's own brand.
void seedContent(SimState &state);
void seedAccountHistory(SimState &state, SimAccount &account);
// Branding answers: the service's own brand, and a reseller's whose logo is served at `logoUrl`.
nlohmann::ordered_json ownBrand();
nlohmann::ordered_json partnerBrand(const QString &logoUrl);
// The reseller's logo (SVG).
QByteArray partnerLogoSvg();

} // namespace SimDemoData
