// The native core's JSON answers as the bridge reads them: statistics frames and connection-test
// results. Malformed text must give "no frame" or a failed result, never a crash.
#include "native/tavrin_bridge.h"
#include "tunnel/connection_test_result.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto stats = TavrinBridge::parseStatsJson(text)) {
        (void)stats->formattedUp();
        (void)stats->formattedDown();
    }
    try {
        const auto bytes = text.toUtf8();
        (void)ConnectionTestResult::fromJson(
            nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd()));
    } catch (const std::exception &) {
    }
    return 0;
}
