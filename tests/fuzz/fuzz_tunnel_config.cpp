// Saved tunnel configurations as the secure store hands them back: a JSON list of storage maps
// (or one map). Every map that reads must survive the storage round trip unchanged.
#include "tunnel/tunnel_config.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

using Json = nlohmann::ordered_json;

void readOne(const Json &map)
{
    TunnelConfig config;
    try {
        config = TunnelConfig::fromMap(map);
    } catch (const std::exception &) {
        return; // refused as a record of the wrong shape
    }
    const Json stored = config.toMap();
    const Json again = TunnelConfig::fromMap(stored).toMap();
    if (again != stored) {
        std::fprintf(stderr, "round trip changed the map:\n%s\n%s\n", stored.dump().c_str(),
                     again.dump().c_str());
        std::abort();
    }
    (void)config.toJson();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Json value = Json::parse(data, data + size, nullptr, false);
    if (value.is_discarded())
        return 0;
    if (value.is_array()) {
        for (const Json &element : value)
            readOne(element);
    } else {
        readOne(value);
    }
    return 0;
}
