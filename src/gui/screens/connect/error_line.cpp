/*
 * Lays out and paints an error text as a few centred lines with a copy icon after the last one,
 * inside a clickable widget. The line breaking in shownLines() feeds both the height and the
 * painting, so the room asked for and the lines drawn agree. It depends on the width alone, apart
 * from the text and font, and is computed afresh on each call with nothing cached.
 */
#include "screens/connect/error_line.h"

#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QPainter>
#include <QTextLayout>

namespace {
constexpr int kIcon = 14;
constexpr int kGap = 6;
constexpr int kMaxWidth = 420;

QFont lineFont()
{
    return Label::fontFor(Label::Style::bodySmall);
}
} // namespace

ErrorLine::ErrorLine(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("connect_error_line"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMaximumWidth(kMaxWidth);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ErrorLine::setErrorText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setToolTip(text);
    setAccessibleName(text);
    // The text decides both the preferred width and the number of lines, so the layout has to ask
    // again; a repaint alone would keep the old height.
    updateGeometry();
    update();
}

int ErrorLine::textWidth(int width) const
{
    // The icon's room is taken off every line, not just the last. The floor keeps the line width
    // positive in a very narrow widget: 100 gives 80, while 30 gives 40 instead of 10.
    return std::max(40, width - kIcon - kGap);
}

QStringList ErrorLine::shownLines(int width) const
{
    const QFontMetrics metrics(lineFont(), this);
    QString flat = m_text;
    // One character replaces one character, so the positions the layout reports still index into
    // flat.
    flat.replace(u'\n', u' ');
    QTextLayout layout(flat, lineFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    const int w = textWidth(width);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(w);
        // With a limit of four, this is true once three lines are stored: the fourth starts where
        // the layout broke and takes all that is left, elided if it doesn't fit.
        if (lines.size() == maxLines - 1) {
            // The last line takes the rest of the text and ends with an ellipsis.
            lines.append(metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, w));
            break;
        }
        lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QSize ErrorLine::sizeHint() const
{
    const int w = std::min(kMaxWidth, QFontMetrics(lineFont(), this).horizontalAdvance(m_text) +
                                          kIcon + kGap + 2);
    return {w, heightForWidth(w)};
}

int ErrorLine::heightForWidth(int width) const
{
    const int lines = std::max<qsizetype>(1, shownLines(width).size());
    // The extra 4 pixels are 2 above and 2 below the text; painting starts at 2 to match. An empty
    // text still takes one line.
    return lines * QFontMetrics(lineFont(), this).lineSpacing() + 4;
}

void ErrorLine::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(lineFont());
    p.setPen(theme.colors.error);
    const QFontMetrics metrics(lineFont(), this);
    const QStringList lines = shownLines(width());
    int y = 2;
    int lastEnd = 0;
    for (const QString &line : lines) {
        const int w = metrics.horizontalAdvance(line);
        // Text and icon are centred as one group. At a width of 300 a line of 200 starts at 40 and
        // ends at 240; the icon covers 246 to 260, leaving 40 on the right too.
        const int x = (width() - kIcon - kGap - w) / 2;
        p.drawText(QRect(x, y, w + 1, metrics.lineSpacing()), Qt::AlignCenter, line);
        lastEnd = x + w;
        y += metrics.lineSpacing();
    }
    // The copy icon follows the last line.
    const int iconY = y - metrics.lineSpacing() + (metrics.lineSpacing() - kIcon) / 2;
    p.drawPixmap(
        lastEnd + kGap, iconY,
        Icons::pixmap(QStringLiteral("copy"), theme.colors.error, kIcon, devicePixelRatioF()));
    if (hasFocus()) {
        p.setPen(QPen(theme.colors.primary, 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
