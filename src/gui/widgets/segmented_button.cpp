/*
 * Draws a row of checkable buttons as one outlined pill. The parent paints the selected ground,
 * the outline and the separators from the segments' geometry, and each segment then paints its
 * text and check mark on top. An exclusive button group keeps the checked states apart. A click on
 * another segment updates m_selected and emits selectionChanged, while setSelectedIndex changes
 * the same state silently.
 */
#include "widgets/segmented_button.h"

#include "theme/theme.h"
#include "widgets/icons.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// One segment: painted by itself so its text and check mark follow the selection.
class Segment final : public QAbstractButton
{
public:
    Segment(const QString &text, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(Theme::current().type.labelLarge);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // A checked segment asks for 24 more, 18 for the mark and 6 for the gap: a text 50 wide
        // needs 82 unchecked and 106 checked.
        const int check = isChecked() ? 18 + 6 : 0;
        return {fontMetrics().horizontalAdvance(text()) + check + 32, 40};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::current();
        const ColorScheme &c = theme.colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fg = isChecked() ? c.primary : c.onSurfaceVariant;
        if (underMouse() && !isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.hoverTint);
            p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 16, 16);
        }
        const int iconWidth = isChecked() ? 18 + 6 : 0;
        // Keeps 8 free on each side: a checked segment 100 wide leaves 60 for the text. The lower
        // bound covers a segment too narrow for any text.
        const int available = qMax(0, width() - 16 - iconWidth);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, available);
        const int textWidth = qMin(available, fontMetrics().horizontalAdvance(shown) + 1);
        const int total = textWidth + iconWidth;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Mark and text are centred as one group. With width 100, text 40 and mark plus gap 24, x
        // is 18: left to right the mark is at 18 and the text at 42, right to left the text is at
        // 18 and the mark at 64.
        const int x = (width() - total) / 2;
        if (isChecked()) {
            const QPixmap check =
                Icons::pixmap(QStringLiteral("check"), fg, 18, devicePixelRatioF());
            p.drawPixmap(rtl ? x + total - 18 : x, (height() - 18) / 2, check);
        }
        p.setPen(fg);
        const QRect textRect(rtl ? x : x + iconWidth, 0, textWidth, height());
        p.drawText(textRect, Qt::AlignCenter | Qt::TextDontClip, shown);
        // Qt sets this attribute on the window when the keyboard moves the focus, so a mouse click
        // alone brings up no ring.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            p.setPen(QPen(withOpacity(c.primary, 0.5), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
        }
    }
    void enterEvent(QEnterEvent *e) override
    {
        QAbstractButton::enterEvent(e);
        // paintEvent reads underMouse, so entering and leaving must each ask for a repaint.
        update();
    }
    void leaveEvent(QEvent *e) override
    {
        QAbstractButton::leaveEvent(e);
        update();
    }
};

} // namespace

SegmentedButton::SegmentedButton(const QStringList &labels, QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    auto *row = new QHBoxLayout(this);
    // Children paint over their parent, so this one-pixel margin keeps the outline uncovered.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    m_group->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto *segment = new Segment(labels.at(i), this);
        m_segments.append(segment);
        // The id is the index in m_segments, which lets the click handler store it directly as the
        // selection.
        m_group->addButton(segment, i);
        row->addWidget(segment);
    }
    // Matches the initial m_selected of 0; an empty row has nothing to check.
    if (!m_segments.isEmpty())
        m_segments.first()->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        // The group also reports a click on the segment that is already checked.
        if (id == m_selected)
            return;
        // Stored before the signal, so a slot that asks for selectedIndex gets the new one.
        m_selected = id;
        updateGeometry();
        update();
        emit selectionChanged(id);
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QObject::objectNameChanged, this, &SegmentedButton::nameSegments);
}

void SegmentedButton::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_segments.size())
        return;
    m_selected = index;
    // The exclusive group unchecks the previous segment. idClicked answers only to clicks, so no
    // selectionChanged follows.
    m_segments.at(index)->setChecked(true);
    update();
}

void SegmentedButton::setLabels(const QStringList &labels)
{
    // Stops at the shorter list: surplus labels are ignored, and segments without a new label keep
    // their text.
    for (int i = 0; i < m_segments.size() && i < labels.size(); ++i)
        m_segments.at(i)->setText(labels.at(i));
    updateGeometry();
    update();
}

QAbstractButton *SegmentedButton::segment(int index) const
{
    // Gives null for an index out of range, which paintEvent relies on when the row is empty.
    return m_segments.value(index);
}

void SegmentedButton::nameSegments()
{
    if (objectName().isEmpty())
        return;
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setObjectName(objectName() + u'_' + QString::number(i));
}

void SegmentedButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const ColorScheme &c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the one-pixel pen covers exactly the outermost pixels.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = outer.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(outer, radius, radius);
    // The selected segment's ground, clipped to the pill so the end segments keep round ends.
    if (auto *selected = segment(m_selected)) {
        p.save();
        p.setClipPath(pill);
        p.fillRect(selected->geometry(), theme.selectedTint);
        p.restore();
    }
    p.setPen(QPen(c.outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pill);
    // Separators between segments.
    for (int i = 1; i < m_segments.size(); ++i) {
        const QRect g = m_segments.at(i)->geometry();
        // QRect::right() is the last pixel inside, hence the 1: a segment at 1 with width 50 has
        // right() 50 and its edge at 51.
        const qreal x = layoutDirection() == Qt::RightToLeft ? g.right() + 1 : g.left();
        p.drawLine(QPointF(x, outer.top()), QPointF(x, outer.bottom()));
    }
}
