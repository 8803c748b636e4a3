// The configuration event stream as it arrives: bytes in chunks of any size. However the body is
// cut, the parser must name the same events as when it arrives in one piece.
#include "controlplane/config_event_parser.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

// The names of the whole body, or a null list when it is refused (malformed UTF-8).
std::optional<QStringList> namesOf(const std::string &body, const std::vector<std::size_t> &cuts)
{
    ConfigEventParser parser;
    QStringList names;
    try {
        std::size_t at = 0;
        for (const std::size_t cut : cuts) {
            names += parser.feed(QByteArrayView(body.data() + at, qsizetype(cut - at)));
            at = cut;
        }
        names += parser.feed(QByteArrayView(body.data() + at, qsizetype(body.size() - at)));
        names += parser.finish();
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto cutCount = input.ConsumeIntegralInRange<std::size_t>(0, 8);
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < cutCount; ++i)
        cuts.push_back(input.ConsumeIntegral<std::uint16_t>());
    const std::string body = input.ConsumeRemainingBytesAsString();
    for (std::size_t &cut : cuts)
        cut = body.empty() ? 0 : cut % (body.size() + 1);
    std::sort(cuts.begin(), cuts.end());

    const auto whole = namesOf(body, {});
    const auto chunked = namesOf(body, cuts);
    // A refusal may come earlier or later, but both ways must refuse or name the same events.
    if (whole.has_value() != chunked.has_value() || (whole && *whole != *chunked)) {
        std::fprintf(stderr, "chunked reading named other events than the whole body\n");
        std::abort();
    }
    return 0;
}
