#pragma once

#include "../signin/sign_in_rig.h"

#include "screens/qr/qr_code_image.h"
#include "screens/qr/qr_frame_decoder.h"

#include <QImage>
#include <QPainter>

#include <optional>

// A picture as a camera would give it: a grey scene with the QR codes of `texts` side by side,
// each module several pixels wide.
inline QImage cameraPicture(const QStringList &texts)
{
    constexpr int scale = 5;
    QList<QImage> codes;
    int width = 40;
    int height = 0;
    for (const QString &text : texts) {
        const QImage code = QrCodeImage::render(text);
        codes.append(code.scaled(code.size() * scale));
        width += codes.last().width() + 40;
        height = std::max(height, codes.last().height());
    }
    QImage picture(std::max(width, 640), std::max(height + 80, 480), QImage::Format_RGB32);
    picture.fill(QColor(150, 150, 150));
    QPainter p(&picture);
    int x = 40;
    for (const QImage &code : codes) {
        p.drawImage(x, 40, code);
        x += code.width() + 40;
    }
    return picture;
}

// What a pushed page closed with.
struct PushResult
{
    std::optional<QVariant> value;
};

inline QCoro::Task<void> pushAndKeep(Navigator *navigator, QWidget *page, PushResult &result)
{
    auto pushed = navigator->push(page);
    result.value = co_await std::move(pushed);
}

// The text of the QR code a widget shows, read back from its pixels.
inline QString shownCode(QWidget *widget)
{
    const QStringList texts = QrFrameDecoder::decode(widget->grab().toImage());
    return texts.isEmpty() ? QString() : texts.first();
}
