/*
 * A checkable button that paints its box and row tint itself, while two child labels in a layout
 * show the texts. The layout leaves an empty strip for the box, and boxRect() works out where in
 * it paintEvent() draws, so both depend on the same constants. The checked state lives in
 * QAbstractButton; hover and keyboard focus only change the tint behind the row.
 */
#include "screens/support/check_tile.h"

#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kBox = 20;
constexpr int kGap = 14;
constexpr int kPad = 8;
} // namespace

CheckTile::CheckTile(QWidget *parent)
    : QAbstractButton(parent)
    , m_title(new Label({}, Label::Style::titleSmall))
    , m_subtitle(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Wrapped texts grow taller as the tile gets narrower, so its height is declared to depend on
    // its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (Label *label : {m_title, m_subtitle}) {
        label->setWordWrap(true);
        // Markup in a title or subtitle is shown as typed, not interpreted.
        label->setTextFormat(Qt::PlainText);
        // Clicks on the texts pass through to the tile; otherwise the labels would be the ones
        // under the pointer.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPad, kPad, kPad, kPad);
    // One spacer keeps the box's place and the gap after it: a box layout puts no spacing
    // beside a spacer.
    row->setSpacing(0);
    row->addSpacing(kBox + kGap);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

void CheckTile::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
}

QSize CheckTile::sizeHint() const
{
    // Prefers a width of 320 px and the height the wrapped texts need at that width.
    return {320, heightForWidth(320)};
}

QSize CheckTile::minimumSizeHint() const
{
    // Leaves 80 px for the texts: 20 + 14 + 16 + 80 gives a width of 130, and 20 + 16 a height of
    // 36.
    return {kBox + kGap + 2 * kPad + 80, kBox + 2 * kPad};
}

int CheckTile::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

QRect CheckTile::boxRect() const
{
    // Centres the box on the first line of the title. A line of 24 px puts it at 8 + 2 = 10; a
    // line lower than the box gives a negative offset, which qMax() raises to 0, so the box never
    // rises into the padding.
    const int top = kPad + qMax(0, (m_title->fontMetrics().height() - kBox) / 2);
    const int x = layoutDirection() == Qt::RightToLeft ? width() - kPad - kBox : kPad;
    return {x, top, kBox, kBox};
}

bool CheckTile::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void CheckTile::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool keyboard = property("keyboardFocus").toBool();
    // A disabled tile gets no hover tint, and the keyboard tint wins when both apply.
    if ((m_hover && isEnabled()) || keyboard) {
        QPainterPath row;
        row.addRoundedRect(QRectF(rect()), theme.radii.button, theme.radii.button);
        p.fillPath(row, keyboard ? theme.pressedTint : theme.hoverTint);
    }
    // The 2 px outline is centred on its path, so an inset of 1 px keeps it inside the 20 px box.
    const QRectF box = QRectF(boxRect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, 5, 5);
    const QColor accent =
        isEnabled() ? theme.colors.primary : withOpacity(theme.colors.onSurface, 0.38);
    if (isChecked()) {
        p.fillPath(path, accent);
        const QPixmap check =
            Icons::pixmap(QStringLiteral("check"), theme.colors.onPrimary, 16, devicePixelRatioF());
        p.drawPixmap(QPointF(box.x() + (box.width() - 16) / 2, box.y() + (box.height() - 16) / 2),
                     check);
    } else {
        p.setPen(QPen(isEnabled() ? theme.colors.outline : accent, 2));
        p.drawPath(path);
    }
}

void CheckTile::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    markKeyboardFocus(this, event);
    // Painting reads the keyboard focus mark, so the repaint is asked for once the mark has been
    // updated.
    update();
}

void CheckTile::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    markKeyboardFocus(this, event);
    update();
}

void CheckTile::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void CheckTile::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}
