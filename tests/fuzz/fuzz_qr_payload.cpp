// Scanned QR texts: the sign-in nonce, the hand-off token and referral links. Whatever a reader
// accepts must be what the client would itself encode again.
#include "account/qr_payload.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", what, text.toUtf8().constData());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString scanned =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto nonce = parseQrLoginNonce(scanned)) {
        const auto again = parseQrLoginNonce(QrPayload::loginRequest(*nonce));
        if (!again || *again != *nonce)
            fail("a sign-in nonce does not survive its own encoding", *nonce);
    }
    if (const auto token = QrPayload::handoffToken(scanned)) {
        if (token->isEmpty() || *token != token->trimmed())
            fail("a hand-off token is empty or untrimmed", *token);
    }
    if (const auto code = parseReferralCode(scanned)) {
        if (code->size() < 4 || code->size() > 32 || *code != code->toUpper())
            fail("a referral code breaks its own rule", *code);
    }
    return 0;
}
