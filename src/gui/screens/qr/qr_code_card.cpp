#include "screens/qr/qr_code_card.h"

#include "screens/qr/qr_code_image.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kCode = 240;
constexpr int kPadding = 12;
constexpr int kRadius = 16;
constexpr int kBlur = 12;
constexpr int kDrop = 4;
} // namespace

QrCodeCard::QrCodeCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("qr_code"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QrCodeCard::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_code = QrCodeImage::render(text);
    update();
}

QSize QrCodeCard::sizeHint() const
{
    // Room for the shadow around the card.
    const int side = kCode + 2 * kPadding + 2 * kBlur;
    return {side, side + kDrop};
}

void QrCodeCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(kBlur, kBlur, kCode + 2 * kPadding, kCode + 2 * kPadding);
    // The soft shadow: black at 8 % spread over the blur in thin rings.
    p.setPen(Qt::NoPen);
    for (int i = kBlur; i > 0; i -= 2) {
        QColor ring(Qt::black);
        ring.setAlphaF(0.08 * 2.0 / kBlur);
        p.setBrush(ring);
        p.drawRoundedRect(card.translated(0, kDrop).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0),
                          kRadius + i / 2.0, kRadius + i / 2.0);
    }
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, kRadius, kRadius);
    if (!m_code.isNull()) {
        // Modules stay sharp: scaled whole, without smoothing.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRectF(card.left() + kPadding, card.top() + kPadding, kCode, kCode), m_code);
    }
}
