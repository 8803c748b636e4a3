/*
 * Draws a selectable card whose two texts are child labels while the frame, hover tint, focus ring
 * and radio mark are painted by hand. The layout's margins keep the labels clear of the painted
 * mark, so placeTexts() and paintEvent() must agree on the same constants and direction. A click
 * only emits the button's signals, since nextCheckState() does nothing; the mark changes when the
 * owner calls setMarked().
 */
#include "screens/onboarding/choice_tile.h"

#include "theme/theme.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kRadio = 20;
constexpr int kPadding = 14;
constexpr int kGap = 12;
constexpr int kHintWidth = 280;
} // namespace

ChoiceTile::ChoiceTile(QWidget *parent)
    : QAbstractButton(parent)
    , m_label(new Label(QString(), Label::Style::bodyLarge))
    , m_subtitle(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
{
    setCheckable(true);
    // Makes the tile repaint when the pointer enters or leaves, which the hover tint in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (Label *label : {m_label, m_subtitle}) {
        label->setWordWrap(true);
        // Lets presses on the texts fall through to the tile, so its whole area is clickable.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto *column = new QVBoxLayout(this);
    column->setSpacing(2);
    column->addWidget(m_label);
    column->addWidget(m_subtitle);
    m_subtitle->hide();
    placeTexts();
}

void ChoiceTile::placeTexts()
{
    // The radio mark takes the leading side; layout margins do not follow the direction.
    const int lead = kPadding + kRadio + kGap;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The leading margin is 14 + 20 + 12 = 46 and the other side 14; right-to-left swaps them.
    layout()->setContentsMargins(rtl ? kPadding : lead, kPadding, rtl ? lead : kPadding, kPadding);
}

void ChoiceTile::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeTexts();
}

void ChoiceTile::setTexts(const QString &label, const QString &subtitle)
{
    m_label->setText(label);
    m_subtitle->setText(subtitle);
    // A hidden label takes no room in the layout, so a tile without a hint has no gap under its
    // label.
    m_subtitle->setVisible(!subtitle.isEmpty());
    // The button's own text is not painted, as paintEvent() leaves the texts to the labels.
    setText(label);
    setAccessibleName(label);
    setAccessibleDescription(subtitle);
    updateGeometry();
}

void ChoiceTile::setMarked(bool marked)
{
    setChecked(marked);
    update();
}

QSize ChoiceTile::sizeHint() const
{
    // The texts wrap: the tile asks for a comfortable width, not for its label on one line.
    const int width = std::min(layout()->sizeHint().width(), kHintWidth);
    // The height must belong to the capped width: a narrower tile wraps into more lines and needs
    // to be taller.
    return {width, heightForWidth(width)};
}

QSize ChoiceTile::minimumSizeHint() const
{
    // At least 100 by 48: padding, mark, gap and 40 for text across, and the mark with its padding
    // down.
    return {kPadding * 2 + kRadio + kGap + 40, kPadding * 2 + kRadio};
}

int ChoiceTile::heightForWidth(int width) const
{
    return std::max(layout()->totalHeightForWidth(width), kPadding * 2 + kRadio);
}

void ChoiceTile::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter act like a mouse click; other keys, Space among them, go to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ChoiceTile::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // paintEvent() draws the focus ring from the keyboardFocus property, so both focus handlers
    // ask for a repaint after this call.
    markKeyboardFocus(this, event);
    update();
}

void ChoiceTile::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    markKeyboardFocus(this, event);
    update();
}

void ChoiceTile::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const bool marked = isChecked();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = marked ? 1.6 : 1.0;
    // A pen is centred on its path, so the box shrinks by half the line, 0.8 when marked, to keep
    // the border from being cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(marked ? theme.colors.primary : theme.colors.outlineVariant, line));
    painter.setBrush(underMouse() ? theme.hoverTint : QColor(Qt::transparent));
    painter.drawRoundedRect(box, radius, radius);
    if (property("keyboardFocus").toBool()) {
        painter.setPen(QPen(theme.colors.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }

    // The radio mark, on the leading side, level with the label's first line.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? width() - kPadding - kRadio : kPadding;
    const int labelLine = m_label->fontMetrics().height();
    const QRectF radio(x, m_label->geometry().top() + (labelLine - kRadio) / 2.0, kRadio, kRadio);
    painter.setPen(QPen(marked ? theme.colors.primary : theme.muted(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(radio.adjusted(1, 1, -1, -1));
    if (marked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.primary);
        // Leaves a dot 10 wide inside the 20 wide ring.
        painter.drawEllipse(radio.adjusted(5, 5, -5, -5));
    }
}
