/*
 * Finds QR texts in a picture through a function looked up at run time in a separate module.
 */
#include "screens/qr/qr_frame_decoder.h"

#include "platform/loadable_module.h"
#include "screens/qr/qr_codec_module.h"
#include "system/client_log.h"

QStringList QrFrameDecoder::decode(const QImage &frame)
{
    // Found once, by whichever thread decodes first.
    static const auto function = [] {
        QString error;
        const auto found = reinterpret_cast<decltype(&tavrinDecodeQrCodes)>(LoadableModule::resolve(
            QStringLiteral("tavrin_qr_codec"), "tavrinDecodeQrCodes", &error));
        if (!found)
            clientLog(QStringLiteral("[qr_scanner] no decoder: the QR module did not load: ") +
                      error);
        return found;
    }();
    QStringList texts;
    // With the module missing or a null frame the list stays empty, so a caller cannot tell these
    // cases from a picture without codes.
    if (function && !frame.isNull())
        function(&frame, &texts);
    return texts;
}
