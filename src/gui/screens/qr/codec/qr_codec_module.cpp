// The QR decoder (ZXing) and encoder (libqrencode), as a module the client loads the first time
// a code is read or shown (screens/qr/qr_codec_module.h): both libraries stay out of its start-up.
#include "screens/qr/qr_codec_module.h"

#include <QImage>
#include <QStringList>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <qrencode.h>

#include <memory>

extern "C" Q_DECL_EXPORT void tavrinDecodeQrCodes(const QImage *frame, QStringList *texts)
{
    texts->clear();
    if (frame->isNull())
        return;
    const QImage gray = frame->convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const std::string text = result.text();
        if (!text.empty())
            texts->append(QString::fromStdString(text));
    }
}

extern "C" Q_DECL_EXPORT void tavrinRenderQrCode(const QString *text, int correction, QImage *image)
{
    *image = QImage();
    const QByteArray bytes = text->toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.data()),
                          0, correction == 0 ? QR_ECLEVEL_L : QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return;
    constexpr int quiet = 4;
    const int width = code->width;
    QImage out(width + 2 * quiet, width + 2 * quiet, QImage::Format_Grayscale8);
    out.fill(255);
    for (int y = 0; y < width; ++y) {
        uchar *row = out.scanLine(y + quiet);
        for (int x = 0; x < width; ++x) {
            // The lowest bit of each module says dark.
            if (code->data[y * width + x] & 1)
                row[x + quiet] = 0;
        }
    }
    *image = out;
}
