// The stored location selection and exit-country filter: whatever reads must store the same
// form again after a round trip (the filter sorts its countries when stored, so the records
// themselves may differ in order).
#include "routing/auto_routing_pref.h"
#include "routing/location_selection.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {
using Json = nlohmann::ordered_json;

template<typename Record>
void roundTrip(const Json &value, const char *name)
{
    Record record;
    try {
        record = Record::fromJson(value);
    } catch (const std::exception &) {
        return; // refused as a record of the wrong shape
    }
    const Json stored = record.toJson();
    if (Record::fromJson(stored).toJson() != stored) {
        std::fprintf(stderr, "%s round trip changed: %s\n", name, stored.dump().c_str());
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Json value = Json::parse(data, data + size, nullptr, false);
    if (value.is_discarded())
        return 0;
    roundTrip<LocationSelection>(value, "LocationSelection");
    roundTrip<AutoRoutingPref>(value, "AutoRoutingPref");
    return 0;
}
