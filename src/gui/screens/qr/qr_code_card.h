#pragma once

#include "screens/qr/qr_code_image.h"

#include <QImage>
#include <QWidget>

// A QR code of `text`, dark on white inside a white card. A code is scanned by a camera, so it
// stays dark on white in both themes. The sign-in pages show it 240 px square with 12 px padding,
// 16 px corners and a soft shadow (the default look); other pages pass their own.
class QrCodeCard final : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        int code = 240;
        int padding = 12;
        int radius = 16;
        bool shadow = true;
        QrCodeImage::Correction correction = QrCodeImage::Correction::medium;
    };

    explicit QrCodeCard(QWidget *parent = nullptr);
    explicit QrCodeCard(Look look, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(QrCodeCard)

    void setText(const QString &text);
    QString text() const { return m_text; }
    const QImage &code() const { return m_code; }
    const Look &look() const { return m_look; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    QString m_text;
    QImage m_code;
};
