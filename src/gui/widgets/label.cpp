#include "widgets/label.h"

#include "theme/theme.h"

#include <QMovie>
#include <QPainter>
#include <QStyle>

Label::Label(const QString &text, Style style, Tone tone, QWidget *parent)
    : QLabel(text, parent)
    , m_style(style)
    , m_tone(tone)
{
    setFont(fontFor(style));
    setTextFormat(Qt::PlainText);
}

Label::Measure Label::measure() const
{
    return {text(),    font(),   contentsMargins(), pixmap().cacheKey(),
            margin(),  indent(), int(textFormat()), int(alignment()),
            wordWrap()};
}

int Label::heightForWidth(int width) const
{
    if (movie())
        return QLabel::heightForWidth(width);
    Measure now = measure();
    if (!(now == m_measured)) {
        m_measured = std::move(now);
        m_heights.clear();
    }
    for (const auto &[w, h] : std::as_const(m_heights)) {
        if (w == width)
            return h;
    }
    const int height = QLabel::heightForWidth(width);
    constexpr qsizetype kept = 4;
    if (m_heights.size() == kept)
        m_heights.removeLast();
    m_heights.prepend({width, height});
    return height;
}

QFont Label::fontFor(Style style)
{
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
    if (elided)
        setWordWrap(false);
    update();
}

void Label::paintEvent(QPaintEvent *event)
{
    const QRect box = contentsRect();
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
    setFont(fontFor(style));
}

void Label::setTone(Tone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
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
