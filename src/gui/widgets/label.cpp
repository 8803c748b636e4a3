/*
 * Measures and paints plain text from cached text layouts, aiming at the geometry QLabel gives,
 * and hands whatever it does not cover to QLabel. The size methods and paintEvent() first ask
 * drawsPlainText(), then call remeasure(), which empties the caches if anything the size depends
 * on has changed, and then get their lines from shaped(). That order matters: a cache read before
 * remeasure() could belong to an earlier text or font. Elided labels take a shorter route in
 * paintEvent() with a cached shortened text.
 */
#include "widgets/label.h"

#include "theme/theme.h"

#include <QMovie>
#include <QPainter>
#include <QPicture>
#include <QStyle>

#include <algorithm>

namespace {
// The line width QPainter::drawText gives text that does not wrap.
constexpr qreal kUnbounded = 0x01000000;

Qt::LayoutDirection directionOf(const QString &text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// Whether a line ends in spaces, which it does not count in its advance.
bool trailingSpaces(const QString &text, const QTextLine &line)
{
    // The line separator counts as a space for QChar, but here it stands for a line break, so it
    // is excluded.
    const int end = line.textStart() + line.textLength();
    return end > line.textStart() && text.at(end - 1).isSpace() &&
           text.at(end - 1) != QChar::LineSeparator;
}
} // namespace

Label::Label(const QString &text, Style style, Tone tone, QWidget *parent)
    : QLabel(text, parent)
    , m_style(style)
    , m_tone(tone)
{
    setFont(fontFor(style));
    // Markup in the text is shown literally, and drawsPlainText() requires this format.
    setTextFormat(Qt::PlainText);
}

// A snapshot of what the cached sizes and layouts are computed from. A new input to the size
// calculation must be added here too, or a change of it would leave old results in use.
Label::Measure Label::measure() const
{
    return {text(),     font(),        contentsMargins(),    pixmap().cacheKey(),
            margin(),   indent(),      int(textFormat()),    int(alignment()),
            wordWrap(), minimumSize(), maximumSize().width()};
}

void Label::remeasure() const
{
    Measure now = measure();
    if (now == m_measured)
        return;
    m_measured = std::move(now);
    m_heights.clear();
    m_shaped.clear();
    m_hint = m_minimumHint = QSize();
    // Marks the elided text as not yet worked out, so the next paint compares the text with the
    // box again.
    m_elidedWidth = -1;
}

bool Label::drawsPlainText() const
{
    // Anything else goes through a text document, a mnemonic, a frame or text decorations that
    // QLabel and QPainter handle themselves.
    // An empty label may not be a text label at all, which only QLabel knows.
    const QFont f = font();
    // Measuring and painting share this test, so a label is not sized one way and drawn another. A
    // condition needed by either belongs here.
    return !text().isEmpty() && textFormat() == Qt::PlainText && !movie() && pixmap().isNull() &&
           picture().isNull() && focusPolicy() == Qt::NoFocus &&
           !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) &&
           !buddy() && frameShape() == QFrame::NoFrame && frameWidth() == 0 &&
           !(alignment() & Qt::AlignJustify) && !f.underline() && !f.strikeOut() && !f.overline() &&
           !text().contains(u'\t') && !text().contains(QChar(0x9c));
}

// Returns the layout of a text for one direction and line width, shaping it only on a miss. The
// reference points into m_shaped, whose entries move on the next call, so a caller must finish
// with it before calling again.
const Label::Shaped &Label::shaped(const QString &text, Qt::LayoutDirection direction,
                                   qreal lineWidth) const
{
    // A wrapped line as wide as a widget can be breaks where an unwrapped one does.
    if (lineWidth > kUnbounded / 2)
        lineWidth = kUnbounded;
    const auto found = std::find_if(m_shaped.begin(), m_shaped.end(), [&](const Shaped &s) {
        return s.lineWidth == lineWidth && s.direction == direction && s.text == text;
    });
    if (found != m_shaped.end()) {
        // Moves the hit to the front and keeps the order of the rest: A, B, C with a hit on C
        // becomes C, A, B.
        std::rotate(m_shaped.begin(), found, found + 1);
        return m_shaped.front();
    }
    Shaped s;
    s.text = text;
    s.direction = direction;
    s.lineWidth = lineWidth;
    const QFontMetricsF metrics(font(), this);
    s.leading = metrics.leading();
    // QTextLayout breaks lines at the line separator, not at a newline, so newlines are swapped
    // one for one, which keeps the text positions unchanged.
    QString shown = text;
    for (QChar &c : shown) {
        if (c == u'\r')
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
    }
    // An empty text takes one line's height but gets no layout, which drawText() treats as nothing
    // to draw.
    if (shown.isEmpty()) {
        s.height = metrics.height();
    } else {
        s.layout = std::make_unique<QTextLayout>(shown, font(), this);
        QTextOption option;
        option.setTextDirection(direction);
        // Lines are laid out from the left whatever the label's alignment; drawText() shifts them
        // when painting, so one entry serves any alignment.
        option.setAlignment(Qt::AlignLeft);
        s.layout->setTextOption(option);
        s.layout->setCacheEnabled(true);
        s.layout->beginLayout();
        // Starting one leading below zero puts leading only between lines: three lines of 16 with
        // a leading of 2 give -2 + 3 * 18 = 52.
        qreal height = -s.leading;
        for (;;) {
            QTextLine line = s.layout->createLine();
            if (!line.isValid())
                break;
            // The width must be set before the line's height and natural width are read, since it
            // decides which text the line holds.
            line.setLineWidth(lineWidth);
            height += s.leading;
            line.setPosition(QPointF(0, height));
            height += line.height();
            s.width = qMax(s.width, line.naturalTextWidth());
        }
        s.layout->endLayout();
        s.height = height;
        // QPainter moves a right-aligned line of right-to-left text by the advances of its
        // trailing spaces, which a laid-out line does not tell: such lines are left to it.
        for (int i = 0; i < s.layout->lineCount() && direction == Qt::RightToLeft; ++i)
            s.trailingSpaces = s.trailingSpaces || trailingSpaces(shown, s.layout->lineAt(i));
    }
    constexpr std::size_t kept = 6;
    // New and reused entries go to the front, so the last one is the least recently used and is
    // dropped.
    if (m_shaped.size() == kept)
        m_shaped.pop_back();
    m_shaped.insert(m_shaped.begin(), std::move(s));
    return m_shaped.front();
}

QSize Label::boundingSize(int width, int flags) const
{
    const Shaped &s = shaped(text(), directionOf(text()),
                             (flags & Qt::TextWordWrap) ? qMax(0, width) : kUnbounded);
    const QRectF box(0, 0, width, 2000);
    qreal x = 0;
    qreal y = 0;
    if (flags & Qt::AlignBottom)
        y = box.height() - s.height;
    else if (flags & Qt::AlignVCenter)
        y = (box.height() - s.height) / 2;
    if (flags & Qt::AlignRight)
        x = box.width() - s.width;
    else if (flags & Qt::AlignHCenter)
        x = (box.width() - s.width) / 2;
    // Rounds outward to whole pixels, so the size does not cut the text: a left-aligned width of
    // 100.4 becomes 101.
    return QRectF(x, y, s.width, s.height).toAlignedRect().size();
}

// Gives the whole label's size for text laid out in `w`, margins and indent included. A negative
// `w` asks for the preferred size instead.
QSize Label::sizeForWidth(int w) const
{
    if (minimumWidth() > 0)
        w = qMax(w, minimumWidth());
    const QMargins margins = contentsMargins();
    const QSize marginsSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    int hextra = 2 * margin();
    int vextra = hextra;
    const int align = int(QStyle::visualAlignment(directionOf(text()), alignment()));
    // The indent counts only along an edge the text is aligned to, so centred text gets none in
    // that direction. A negative indent adds nothing, as the labels measured here have no frame.
    if (indent() > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            hextra += indent();
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            vextra += indent();
    }
    const int flags =
        (align & ~(Qt::AlignVCenter | Qt::AlignHCenter)) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QFontMetrics fm = fontMetrics();
    const bool tryWidth = w < 0 && wordWrap();
    // A wrapping label prefers about 80 average characters a line, capped by its maximum width.
    if (tryWidth)
        w = qMin(fm.averageCharWidth() * 80, maximumSize().width());
    else if (w < 0)
        w = 2000;
    // The result may be negative for a narrow label; boundingSize() raises a wrapping width to 0.
    w -= hextra + marginsSize.width();
    QSize box = boundingSize(w, flags);
    if (tryWidth && box.height() < 4 * fm.lineSpacing() && box.width() > w / 2)
        box = boundingSize(w / 2, flags);
    if (tryWidth && box.height() < 2 * fm.lineSpacing() && box.width() > w / 4)
        box = boundingSize(w / 4, flags);
    const QSize contentsSize(box.width() + hextra, box.height() + vextra);
    return (contentsSize + marginsSize).expandedTo(minimumSize());
}

QSize Label::sizeHint() const
{
    // Polishing may change the font through the style sheet, so it has to come before anything is
    // measured.
    ensurePolished();
    if (!drawsPlainText())
        return QLabel::sizeHint();
    remeasure();
    if (!m_hint.isValid())
        m_hint = sizeForWidth(-1);
    return m_hint;
}

QSize Label::minimumSizeHint() const
{
    ensurePolished();
    if (!drawsPlainText())
        return QLabel::minimumSizeHint();
    remeasure();
    if (!m_minimumHint.isValid()) {
        const QSize hint = Label::sizeHint();
        // Width 0 breaks wrapping text wherever it can, which gives the narrowest width; the
        // widest possible widget gives the fewest lines and so the least height. The minimum
        // height is then kept from exceeding the preferred one.
        QSize least(sizeForWidth(0).width(), sizeForWidth(QWIDGETSIZE_MAX).height());
        if (hint.height() < least.height())
            least.setHeight(hint.height());
        m_minimumHint = least;
    }
    return m_minimumHint;
}

int Label::heightForWidth(int width) const
{
    // A movie's height is not cached, because the snapshot in measure() does not cover it.
    if (movie())
        return QLabel::heightForWidth(width);
    remeasure();
    for (const auto &[w, h] : std::as_const(m_heights)) {
        if (w == width)
            return h;
    }
    const int height =
        drawsPlainText() ? sizeForWidth(width).height() : QLabel::heightForWidth(width);
    constexpr qsizetype kept = 4;
    // New heights go to the front and a hit does not move, so the entry dropped is the one
    // computed first.
    if (m_heights.size() == kept)
        m_heights.removeLast();
    m_heights.prepend({width, height});
    return height;
}

QFont Label::fontFor(Style style)
{
    // The theme is read on each call, so a font fetched after a theme change is the new theme's.
    const TypeScale &t = Theme::current().type;
    switch (style) {
    case Style::headlineSmall:
        return t.headlineSmall;
    case Style::titleLarge:
        return t.titleLarge;
    case Style::titleMedium:
        return t.titleMedium;
    case Style::titleSmall:
        return t.titleSmall;
    case Style::bodyLarge:
        return t.bodyLarge;
    case Style::bodyMedium:
        return t.bodyMedium;
    case Style::bodySmall:
        return t.bodySmall;
    case Style::labelLarge:
        return t.labelLarge;
    case Style::labelMedium:
        return t.labelMedium;
    case Style::labelSmall:
        return t.labelSmall;
    case Style::monospace:
        return t.monospace;
    }
    return t.bodyMedium;
}

void Label::setElided(bool elided)
{
    m_elided = elided;
    // Eliding works on one line, so wrapping is switched off; turning eliding off again does not
    // bring it back.
    if (elided)
        setWordWrap(false);
    update();
}

bool Label::paintsLike(const QPainter &painter) const
{
    // The layouts are shaped for this widget's resolution. Painting may be redirected to a device
    // with another one, such as a printer, where their sizes would be wrong.
    const QPaintDevice *device = painter.device();
    return device && device->logicalDpiX() == logicalDpiX() &&
           device->logicalDpiY() == logicalDpiY();
}

// Draws the text from its cached layout. False means that nothing has been drawn and the painter
// is unchanged, so the caller can fall back to QLabel; true also covers a text with nothing to
// draw.
bool Label::drawText(QPainter &painter, const QRect &box, int flags, const QString &text) const
{
    const QRectF r(box);
    Qt::LayoutDirection direction = painter.layoutDirection();
    if (flags & Qt::TextForceLeftToRight)
        direction = Qt::LeftToRight;
    else if (flags & Qt::TextForceRightToLeft)
        direction = Qt::RightToLeft;
    // A left or right alignment that the caller has already resolved carries Qt::AlignAbsolute, so
    // this second pass does not swap the sides back.
    flags = int(QStyle::visualAlignment(direction, Qt::Alignment(flags)));
    const Shaped &s = shaped(text, direction,
                             (flags & Qt::TextWordWrap) ? qMax<qreal>(0, r.width()) : kUnbounded);
    if (!s.layout)
        return true;
    // The lines that reach into the box, and the block they make, as QPainter::drawText counts
    // them.
    int lines = 0;
    qreal height = -s.leading;
    qreal width = 0;
    // A line that only partly fits still counts: in a box 40 high, lines of 16 with a leading of 2
    // end at 16, 34 and 52, so three are drawn and the third is clipped.
    while (lines < s.layout->lineCount()) {
        const QTextLine line = s.layout->lineAt(lines++);
        height += s.leading + line.height();
        width = qMax(width, line.naturalTextWidth());
        if (height >= r.height())
            break;
    }
    if (s.trailingSpaces && (flags & Qt::AlignRight))
        return false;
    const QTransform transform = painter.transform();
    const bool scaledOnly = transform.type() <= QTransform::TxScale;
    qreal yoff = 0;
    qreal xoff = 0;
    if (flags & Qt::AlignBottom) {
        yoff = r.height() - height;
    } else if (flags & Qt::AlignVCenter) {
        yoff = (r.height() - height) / 2;
    }
    if (flags & Qt::AlignRight) {
        xoff = r.width() - width;
    } else if (flags & Qt::AlignHCenter) {
        xoff = (r.width() - width) / 2;
        // Rounds the offset to a whole device pixel: 10.3 at a scale of 1.5 is 15.45, rounded to
        // 15, which is 10 again in logical units. This offset feeds only the clipping test below.
        if (scaledOnly && transform.m11() != 0)
            xoff = qRound(xoff * transform.m11()) / transform.m11();
    }
    // Clipping, with its save and restore, is done only when the block sticks out of the box.
    const bool clip = !r.contains(QRectF(r.x() + xoff, r.y() + yoff, width, height));
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = s.layout->lineAt(i);
        // Each line is placed by its own advance, not by the block's width, so lines of different
        // lengths align separately.
        const qreal advance = line.horizontalAdvance();
        qreal x = 0;
        if (flags & Qt::AlignRight)
            x = r.width() - advance;
        else if (flags & Qt::AlignHCenter)
            x = (r.width() - advance) / 2;
        // The line adds the vertical position it got in shaped(), so only the block's offset is
        // passed.
        line.draw(&painter, QPointF(r.x() + x, r.y() + yoff));
    }
    if (clip)
        painter.restore();
    return true;
}

void Label::paintEvent(QPaintEvent *event)
{
    // Some styles draw disabled text with an extra effect, which is left to the style.
    const bool etched = !isEnabled() && (style()->styleHint(QStyle::SH_DitherDisabledText) ||
                                         style()->styleHint(QStyle::SH_EtchDisabledText));
    if (!drawsPlainText() || etched) {
        paintAsQLabel(event);
        return;
    }
    remeasure();
    QPainter painter(this);
    if (!paintsLike(painter)) {
        // The fallback opens its own painter on this widget, and only one may be active at a time.
        painter.end();
        paintAsQLabel(event);
        return;
    }
    // The pen QStyle::drawItemText gives the text.
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    if (m_elided) {
        const QRect box = contentsRect();
        // The shortened text is worked out again only for a new width; remeasure() resets this
        // when the text or font changes.
        if (m_elidedWidth != box.width()) {
            const QFontMetrics fm = fontMetrics();
            m_elidedWidth = box.width();
            m_elides = fm.horizontalAdvance(text()) > box.width();
            m_elidedText =
                m_elides ? fm.elidedText(text(), Qt::ElideRight, box.width()) : QString();
        }
        // A text that fits goes on to the ordinary drawing below, with margin and indent.
        if (m_elides) {
            if (!drawText(painter, box,
                          int(QStyle::visualAlignment(directionOf(text()), alignment())),
                          m_elidedText)) {
                painter.end();
                paintAsQLabel(event);
            }
            return;
        }
    }
    drawFrame(&painter);
    QRect box = contentsRect();
    box.adjust(margin(), margin(), -margin(), -margin());
    const Qt::LayoutDirection direction = directionOf(text());
    const int align = int(QStyle::visualAlignment(direction, alignment())) |
                      (wordWrap() ? int(Qt::TextWordWrap) : 0);
    // Takes off the same indent, at the same edges, that sizeForWidth() added, so the text gets
    // the space it was measured for.
    if (const int m = indent(); m > 0) {
        if (align & Qt::AlignLeft)
            box.setLeft(box.left() + m);
        if (align & Qt::AlignRight)
            box.setRight(box.right() - m);
        if (align & Qt::AlignTop)
            box.setTop(box.top() + m);
        if (align & Qt::AlignBottom)
            box.setBottom(box.bottom() - m);
    }
    // The text's own direction is forced, because otherwise drawText() would use the painter's
    // layout direction.
    const int flags = align | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight
                                                            : Qt::TextForceRightToLeft);
    if (!drawText(painter, box, flags, text())) {
        painter.end();
        paintAsQLabel(event);
    }
}

void Label::paintAsQLabel(QPaintEvent *event)
{
    const QRect box = contentsRect();
    // QLabel would cut off a text that is too long without an ellipsis, so only one that fits, or
    // a label that is not elided, goes to it.
    if (!m_elided || fontMetrics().horizontalAdvance(text()) <= box.width()) {
        QLabel::paintEvent(event);
        return;
    }
    // Elided in the text's own direction, then placed as the label would place the whole text.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, box.width());
    QPainter painter(this);
    const Qt::LayoutDirection direction =
        text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    style()->drawItemText(&painter, box, int(QStyle::visualAlignment(direction, alignment())),
                          palette(), isEnabled(), shown, foregroundRole());
}

void Label::setTextStyle(Style style)
{
    m_style = style;
    // Runs even when the style is the same, so calling it again picks up the current theme's font.
    setFont(fontFor(style));
}

void Label::setTone(Tone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    // Polishing again lets the style sheet match its rules against the new tone.
    style()->unpolish(this);
    style()->polish(this);
}

QString Label::toneName() const
{
    switch (m_tone) {
    case Tone::normal:
        return QStringLiteral("normal");
    case Tone::muted:
        return QStringLiteral("muted");
    case Tone::primary:
        return QStringLiteral("primary");
    case Tone::error:
        return QStringLiteral("error");
    case Tone::good:
        return QStringLiteral("good");
    case Tone::warning:
        return QStringLiteral("warning");
    case Tone::warningStrong:
        return QStringLiteral("warningStrong");
    }
    return {};
}
