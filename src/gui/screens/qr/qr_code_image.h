#pragma once

#include <QImage>
#include <QString>

// A QR code of a text as an image of one pixel per module, dark on white, with the four-module
// quiet zone around it. Null when the text does not fit in a QR code, or when the QR module
// (loaded on first use) is missing.
class QrCodeImage final
{
public:
    QrCodeImage() = delete;

    // How much of the code may be damaged and still read: more costs modules.
    enum class Correction
    {
        low,
        medium
    };

    static QImage render(const QString &text, Correction correction = Correction::medium);
};
