#pragma once

#include <QImage>
#include <QStringList>

// The texts of the QR codes found anywhere in one camera picture, in the order the decoder
// reports them; codes without text are left out. None when the QR module (loaded on first use)
// is missing.
class QrFrameDecoder final
{
public:
    QrFrameDecoder() = delete;

    // Safe to call on a worker: it touches nothing but the image it is given.
    static QStringList decode(const QImage &frame);
};
