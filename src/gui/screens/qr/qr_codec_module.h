#pragma once

#include <QStringList>

class QImage;

// The QR codec module's two exports (screens/qr/codec): the texts of the QR codes in `frame`,
// into `texts`; and the code of `text` at `correction` (0 low, 1 medium) as one pixel a module,
// into `image`, null when the text does not fit.
extern "C" void tavrinDecodeQrCodes(const QImage *frame, QStringList *texts);
extern "C" void tavrinRenderQrCode(const QString *text, int correction, QImage *image);
