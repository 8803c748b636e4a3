/*
 * Paints the latest camera picture, a square guide in the middle and an optional hint near the
 * bottom. The setters only store their value and ask for a repaint; paintEvent() works out the
 * whole layout from the current size.
 */
#include "screens/qr/qr_camera_view.h"

#include "theme/theme.h"
#include "widgets/label.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kGuide = 260;
constexpr int kHintFromBottom = 60;
constexpr int kShadowBlur = 8;
} // namespace

QrCameraView::QrCameraView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("qr_camera_view"));
    // Qt does not clear the background of such a widget, so paintEvent() must fill all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void QrCameraView::setFrame(const QImage &frame)
{
    m_frame = frame;
    update();
}

void QrCameraView::setHint(const QString &hint)
{
    m_hint = hint;
    update();
}

void QrCameraView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A camera picture is dark around its subject in both themes; black fills until it arrives.
    p.fillRect(rect(), Qt::black);
    if (!m_frame.isNull()) {
        // Scales the picture to cover the view and crops the overhang evenly: 640x480 in a 400x600
        // view becomes 800x600, drawn from x = -200.
        const QSize covered = m_frame.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(
            QPoint((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_frame);
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF guide((width() - kGuide) / 2.0, (height() - kGuide) / 2.0, kGuide, kGuide);
    p.setPen(QPen(withOpacity(Theme::current().colors.primary, 0.7), 2));
    p.setBrush(Qt::NoBrush);
    // The inset of 1 keeps the two-pixel pen inside the guide square.
    p.drawRoundedRect(guide.adjusted(1, 1, -1, -1), 16, 16);

    if (m_hint.isEmpty())
        return;
    const QFont font = Label::fontFor(Label::Style::bodyLarge);
    p.setFont(font);
    const QRect line(0, height() - kHintFromBottom - p.fontMetrics().height(), width(),
                     p.fontMetrics().height());
    // The white hint stays readable over any picture behind a soft black shadow.
    for (int i = kShadowBlur / 2; i > 0; --i) {
        QColor shade(Qt::black);
        shade.setAlphaF(0.18);
        p.setPen(shade);
        for (const QPoint d : {QPoint(i, 0), QPoint(-i, 0), QPoint(0, i), QPoint(0, -i)})
            p.drawText(line.translated(d), Qt::AlignCenter, m_hint);
    }
    p.setPen(Qt::white);
    p.drawText(line, Qt::AlignCenter, m_hint);
}
