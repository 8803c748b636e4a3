#include "screens/connect/session_stats.h"

#include "theme/theme.h"
#include "tunnel/tunnel_stats.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
QString twoDigits(qint64 n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// The text with every digit replaced by `digit`.
QString shapeOf(const QString &text, QChar widestDigit)
{
    QString shape = text;
    for (QChar &c : shape) {
        if (c.isDigit())
            c = widestDigit;
    }
    return shape;
}

QChar widestDigitOf(const QFontMetrics &metrics)
{
    QChar widest = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d) {
        if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(widest))
            widest = QChar(d);
    }
    return widest;
}
} // namespace

SessionStats::SessionStats(QWidget *parent)
    : QWidget(parent)
    , m_clock(new Label)
    , m_uptime(new Label(QString(), Label::Style::titleMedium))
    , m_traffic(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
{
    setObjectName(QStringLiteral("session_stats"));
    m_uptime->setObjectName(QStringLiteral("session_uptime"));
    m_traffic->setObjectName(QStringLiteral("session_traffic"));
    QFont uptimeFont = Label::fontFor(Label::Style::titleMedium);
    uptimeFont.setWeight(QFont::Bold);
    m_uptime->setFont(uptimeFont);
    // Qt 6.4 cannot ask the font for tabular figures; a width for the widest digits keeps the
    // line from moving as the seconds count.
    m_uptime->setMinimumWidth(
        QFontMetrics(uptimeFont).horizontalAdvance(QStringLiteral("00:00:00")) + 4);
    m_uptime->setAlignment(Qt::AlignCenter);
    // The figures read left to right in every language.
    m_uptime->setLayoutDirection(Qt::LeftToRight);
    m_traffic->setLayoutDirection(Qt::LeftToRight);
    m_traffic->setAlignment(Qt::AlignCenter);

    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    line->addStretch(1);
    line->addWidget(m_clock);
    line->addWidget(m_uptime);
    line->addStretch(1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(line);
    column->addWidget(m_traffic, 0, Qt::AlignHCenter);
}

void SessionStats::setValues(bool connected, const std::optional<QDateTime> &connectedSince,
                             const std::optional<TunnelStats> &frame, const QDateTime &now)
{
    m_connected = connected;
    drawClock();
    m_uptime->setTone(connected ? Label::Tone::normal : Label::Tone::muted);
    showFigure(m_uptime, m_uptimeShape, uptimeText(connected, connectedSince, now));
    showFigure(m_traffic, m_trafficShape, trafficText(connected, frame));
}

void SessionStats::drawClock()
{
    const Theme &theme = Theme::current();
    const QColor colour = m_connected ? theme.colors.onSurface : theme.muted();
    if (colour != m_clockColour || m_clock->pixmap().isNull()) {
        m_clockColour = colour;
        m_clock->setPixmap(Icons::pixmap(QStringLiteral("clock"), colour, 16, devicePixelRatioF()));
    }
}

void SessionStats::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        drawClock();
}

// The figures change every second. A label of fixed size repaints without asking the whole screen
// to lay itself out again, and measuring a text means shaping it, so a label is measured only
// when the shape of its text changes (a unit, the number of digits), for its widest digits. It
// keeps the widest size it has needed, which also keeps the line from jumping.
void SessionStats::showFigure(Label *label, QString &shownShape, const QString &text)
{
    if (label->text() == text)
        return;
    const QString shape = shapeOf(text, u'0');
    if (shape != shownShape) {
        shownShape = shape;
        label->setText(shapeOf(text, widestDigitOf(label->fontMetrics())));
        const QSize hint = label->sizeHint().expandedTo(label->minimumSize());
        if (hint != label->maximumSize())
            label->setFixedSize(hint);
    }
    label->setText(text);
}

QString SessionStats::uptimeText(bool connected, const std::optional<QDateTime> &connectedSince,
                                 const QDateTime &now)
{
    if (!connected || !connectedSince)
        return QStringLiteral("--:--:--");
    const qint64 seconds = std::max<qint64>(0, connectedSince->secsTo(now));
    return twoDigits(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' +
           twoDigits(seconds % 60);
}

QString SessionStats::trafficText(bool connected, const std::optional<TunnelStats> &frame)
{
    const bool known = connected && frame.has_value();
    const QString dash = QStringLiteral("—");
    const QString up = known ? TunnelStats::formatBytes(frame->bytesUp) : dash;
    const QString down = known ? TunnelStats::formatBytes(frame->bytesDown) : dash;
    return QStringLiteral("↑ ") + up + QStringLiteral("     ↓ ") + down;
}
