// Scanned tunnel links. A link that reads must give a configuration whose storage form reads
// back unchanged; nothing else may come with a configuration.
#include "tunnel/tunnel_link.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const TunnelLinkRead read = TunnelLink::read(text);
    const bool isConfig = read.outcome == TunnelLinkRead::Outcome::config;
    if (isConfig != read.config.has_value()) {
        std::fprintf(stderr, "outcome and configuration disagree for: %s\n",
                     text.toUtf8().constData());
        std::abort();
    }
    if (read.config) {
        const auto stored = read.config->toMap();
        if (TunnelConfig::fromMap(stored).toMap() != stored) {
            std::fprintf(stderr, "round trip changed: %s\n", stored.dump().c_str());
            std::abort();
        }
    }
    return 0;
}
