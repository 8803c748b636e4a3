/*
 * Paints a small round icon button from the current theme and the pressed, hover and focus states.
 * Its accessible name and tooltip come from the catalogue and are read again on a language change.
 */
#include "banners/close_button.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "widgets/icons.h"

#include <QEvent>
#include <QPainter>

CloseButton::CloseButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("banner_close"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    retranslate();
}

void CloseButton::retranslate()
{
    // Without a catalogue both texts become empty.
    const auto texts = AppLocalizations::of(this);
    const QString close = texts ? texts->close() : QString();
    setAccessibleName(close);
    setToolTip(close);
}

void CloseButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void CloseButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset keeps the antialiased edge inside the widget: at 28 px the circle is 26 px
    // wide.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isDown() || m_hovered || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? theme.pressedTint : theme.hoverTint);
        painter.drawEllipse(box);
    }
    // A theme whose muted colour is invalid falls back to the surface's text colour.
    const QColor ink =
        withOpacity(theme.muted().isValid() ? theme.muted() : theme.colors.onSurface, 0.8);
    const QPixmap icon = Icons::pixmap(QStringLiteral("close"), ink, iconSize, devicePixelRatioF());
    const QPointF corner((width() - iconSize) / 2.0, (height() - iconSize) / 2.0);
    painter.drawPixmap(corner, icon);
}

bool CloseButton::hitButton(const QPoint &pos) const
{
    // Only the circle takes clicks, not the corners. At 28 x 28 the point (0, 0) gives 14² + 14² =
    // 392, above the limit of 14² = 196.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= (side / 2.0) * (side / 2.0);
}

void CloseButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CloseButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
