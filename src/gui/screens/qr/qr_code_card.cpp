/*
 * Paints a QR code on a white rounded card with an optional shadow. setText encodes the text into
 * m_code, an image of one pixel per module, and paintEvent scales that image to the size the look
 * asks for. sizeHint and paintEvent share the blur and drop constants, so the margin reserved and
 * the place drawn must change together.
 */
#include "screens/qr/qr_code_card.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kBlur = 12;
constexpr int kDrop = 4;
} // namespace

QrCodeCard::QrCodeCard(QWidget *parent)
    : QrCodeCard(Look{}, parent)
{
}

QrCodeCard::QrCodeCard(Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
{
    setObjectName(QStringLiteral("qr_code"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QrCodeCard::setText(const QString &text)
{
    // The pages call this again on countdown ticks; an unchanged text keeps its image and costs no
    // new encoding.
    if (text == m_text)
        return;
    m_text = text;
    m_code = QrCodeImage::render(text, m_look.correction);
    update();
}

QSize QrCodeCard::sizeHint() const
{
    // Room for the shadow around the card.
    const int card = m_look.code + 2 * m_look.padding;
    if (!m_look.shadow)
        return {card, card};
    // The default look gives a card of 240 + 2 * 12 = 264, so the widget is 288 wide and 292 high.
    return {card + 2 * kBlur, card + 2 * kBlur + kDrop};
}

void QrCodeCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int inset = m_look.shadow ? kBlur : 0;
    const qreal side = m_look.code + 2 * m_look.padding;
    const QRectF card(inset, inset, side, side);
    const qreal radius = m_look.radius;
    p.setPen(Qt::NoPen);
    if (m_look.shadow) {
        // The soft shadow: black at 8 % spread over the blur in thin rings.
        for (int i = kBlur; i > 0; i -= 2) {
            // Six rings, i from 12 down to 2, lie over one another: at about 1.3 % black apiece
            // they add up to nearly 8 % close to the card and fade outwards.
            QColor ring(Qt::black);
            ring.setAlphaF(0.08 * 2.0 / kBlur);
            p.setBrush(ring);
            p.drawRoundedRect(
                card.translated(0, kDrop).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0),
                radius + i / 2.0, radius + i / 2.0);
        }
    }
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, radius, radius);
    if (!m_code.isNull()) {
        // Modules stay sharp: scaled whole, without smoothing.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRectF(card.left() + m_look.padding, card.top() + m_look.padding, m_look.code,
                           m_look.code),
                    m_code);
    }
}
