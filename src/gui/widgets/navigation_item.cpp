/*
 * Draws one destination button and places its badge. The geometry hangs on indicatorRect(): the
 * icon sits inside that pill, the badge at the icon's upper corner and the label below or beside
 * it, so both shapes share one painting path. A press leaves the checked state alone; the owning
 * view sets it, and painting reads it for tint, colour, icon and font weight.
 */
#include "widgets/navigation_item.h"

#include "theme/theme.h"
#include "widgets/badge.h"
#include "widgets/icons.h"
#include "widgets/keyboard_focus.h"
#include "widgets/navigation_item_accessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int kIcon = 24;

// The name must match the class name in the meta-object, or items lose their tab interface. Null
// lets Qt go on to its other factories.
QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("NavigationItem")) {
        if (auto *item = qobject_cast<NavigationItem *>(object))
            return new NavigationItemAccessible(item);
    }
    return nullptr;
}
} // namespace

NavigationItem::NavigationItem(const NavigationDestination &destination, Shape shape,
                               QWidget *parent)
    : QAbstractButton(parent)
    , m_destination(destination)
    , m_shape(shape)
    , m_badge(new Badge(this))
{
    // The static local installs the factory once, with the first item; the comma gives the void
    // call a value to initialise it with.
    static const bool accessible = (QAccessible::installFactory(&accessibleFor), true);
    Q_UNUSED(accessible)
    setLabel(destination.label);
    setObjectName(destination.objectName);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab only: a mouse press doesn't take the focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(shape == Shape::bar ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  QSizePolicy::Fixed);
}

void NavigationItem::setLabel(const QString &label)
{
    m_destination.label = label;
    // paintEvent() draws text(), so storing the label in m_destination alone would not show it.
    setText(label);
    setAccessibleName(label);
    update();
}

// QAbstractButton calls this on a click to toggle a checkable button. Left empty, it keeps the
// state while clicked() is still emitted.
void NavigationItem::nextCheckState()
{
    // The view moves the selection: a press never unselects.
}

void NavigationItem::keyPressEvent(QKeyEvent *event)
{
    // The base class handles the keys that clickOnEnter() doesn't take, such as Space.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

QSize NavigationItem::sizeHint() const
{
    if (m_shape == Shape::bar)
        return {72, 80};
    return {200, 56};
}

void NavigationItem::setBadgeCount(int count)
{
    m_badge->setCount(count);
    // The badge's size hint may change with the count, so its rectangle is worked out again.
    placeBadge();
}

QRect NavigationItem::indicatorRect() const
{
    // The bar's pill has a fixed size and is centred across: at width 80 it starts at x = 8. The
    // rail's pill grows with the item.
    if (m_shape == Shape::bar)
        return {(width() - 64) / 2, 12, 64, 32};
    return rect().adjusted(12, 4, -12, -4);
}

QRect NavigationItem::iconRect() const
{
    const QRect ind = indicatorRect();
    // QRect::center() rounds down for even sizes, hence the + 1: a pill from x = 8 to 71 has
    // centre 39, so the icon spans 28 to 51 with 20 px free on both sides.
    if (m_shape == Shape::bar)
        return {ind.center().x() - kIcon / 2 + 1, ind.center().y() - kIcon / 2 + 1, kIcon, kIcon};
    const int x = layoutDirection() == Qt::RightToLeft ? ind.right() - 16 - kIcon : ind.left() + 16;
    return {x, ind.center().y() - kIcon / 2 + 1, kIcon, kIcon};
}

void NavigationItem::placeBadge()
{
    const QRect icon = iconRect();
    const QSize size = m_badge->sizeHint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Overlaps the icon's trailing corner and grows away from it as the count widens;
    // right-to-left layouts mirror this.
    const int x = rtl ? icon.left() + 6 - size.width() : icon.right() - 6;
    m_badge->setGeometry(x, icon.top() - 4, size.width(), size.height());
}

void NavigationItem::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The icon's place depends on the item's size, and the badge is a child widget that must be
    // moved along.
    placeBadge();
}

void NavigationItem::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavigationItem::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavigationItem::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const ColorScheme &c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect ind = indicatorRect();
    const qreal radius = ind.height() / 2.0;
    p.setPen(Qt::NoPen);
    if (isChecked()) {
        p.setBrush(theme.selectedTint);
        p.drawRoundedRect(ind, radius, radius);
    } else if (m_hover || (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))) {
        p.setBrush(theme.hoverTint);
        p.drawRoundedRect(ind, radius, radius);
    }
    const QColor fg = isChecked() ? c.primary : c.onSurfaceVariant;
    // Without a selected icon the plain one serves both states.
    const QString icon = isChecked() && !m_destination.selectedIcon.isEmpty()
                             ? m_destination.selectedIcon
                             : m_destination.icon;
    const QRect iconBox = iconRect();
    p.drawPixmap(iconBox.topLeft(),
                 Icons::pixmap(icon, fg, kIcon, devicePixelRatioF(), layoutDirection()));

    QFont f = m_shape == Shape::bar ? theme.type.labelMedium : theme.type.labelLarge;
    f.setWeight(isChecked() ? QFont::DemiBold : QFont::Medium);
    p.setFont(f);
    p.setPen(fg);
    // Taken after the weight is set, since a bolder font is wider and would be elided at the wrong
    // place.
    const QFontMetrics fm(f);
    if (m_shape == Shape::bar) {
        const QRect textRect(2, ind.bottom() + 5, width() - 4, fm.height() + 2);
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(text(), Qt::ElideRight, textRect.width()));
    } else {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The text runs between icon and pill end: in a 200 px wide rail item from x = 64 to 175.
        // Right-to-left swaps the two limits' sources, so start stays the left one.
        const int start = rtl ? ind.left() + 12 : iconBox.right() + 13;
        const int end = rtl ? iconBox.left() - 13 : ind.right() - 12;
        const QRect textRect(start, ind.top(), end - start, ind.height());
        p.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   fm.elidedText(text(), Qt::ElideRight, textRect.width()));
    }
}
