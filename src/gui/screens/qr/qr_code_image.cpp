#include "screens/qr/qr_code_image.h"

#include <qrencode.h>

#include <memory>

QImage QrCodeImage::render(const QString &text, Correction correction)
{
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.data()),
                          0, correction == Correction::low ? QR_ECLEVEL_L : QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return {};
    constexpr int quiet = 4;
    const int width = code->width;
    QImage image(width + 2 * quiet, width + 2 * quiet, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < width; ++y) {
        uchar *row = image.scanLine(y + quiet);
        for (int x = 0; x < width; ++x) {
            // The lowest bit of each module says dark.
            if (code->data[y * width + x] & 1)
                row[x + quiet] = 0;
        }
    }
    return image;
}
