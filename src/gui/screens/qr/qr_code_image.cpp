/*
 * Renders QR codes through a function that is looked up at run time in a separate module.
 */
#include "screens/qr/qr_code_image.h"

#include "platform/loadable_module.h"
#include "screens/qr/qr_codec_module.h"
#include "system/client_log.h"

QImage QrCodeImage::render(const QString &text, Correction correction)
{
    // The lookup runs on the first call. A failure is kept as well, so it is logged once and later
    // calls return a null image.
    static const auto function = [] {
        QString error;
        const auto found = reinterpret_cast<decltype(&tavrinRenderQrCode)>(LoadableModule::resolve(
            QStringLiteral("tavrin_qr_codec"), "tavrinRenderQrCode", &error));
        if (!found)
            clientLog(QStringLiteral("[qr_code] no codes: the QR module did not load: ") + error);
        return found;
    }();
    QImage image;
    if (function)
        function(&text, correction == Correction::low ? 0 : 1, &image);
    return image;
}
