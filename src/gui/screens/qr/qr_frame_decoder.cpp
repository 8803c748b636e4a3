#include "screens/qr/qr_frame_decoder.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

QStringList QrFrameDecoder::decode(const QImage &frame)
{
    if (frame.isNull())
        return {};
    const QImage gray = frame.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    QStringList texts;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const std::string text = result.text();
        if (!text.empty())
            texts.append(QString::fromStdString(text));
    }
    return texts;
}
