/*
 * Lays out a warning icon and a label, and paints a translucent pill behind them in the same
 * colour as the icon. Its fixed size policy makes it hug its content, and it lets mouse events
 * through to the widget below, so a badge on a clickable row does not block the click.
 */
#include "screens/routes/conflict_badge.h"

#include "screens/routes/icon_mark.h"
#include "screens/routes/route_colors.h"
#include "widgets/label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

ConflictBadge::ConflictBadge(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_text(new Label(label, Label::Style::labelSmall, Label::Tone::warning))
{
    setObjectName(QStringLiteral("conflict_badge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_text->setObjectName(QStringLiteral("conflict_badge_text"));
    auto *icon = new IconMark(QStringLiteral("warning"), 12);
    icon->setColor(RouteColors::slow());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 1, 8, 1);
    row->setSpacing(3);
    row->addWidget(icon);
    row->addWidget(m_text);
}

void ConflictBadge::setLabel(const QString &label)
{
    m_text->setText(label);
}

QString ConflictBadge::label() const
{
    return m_text->text();
}

void ConflictBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // The half-pixel inset keeps the smoothed edge inside the widget. The radius is half the
    // height left, which makes the ends round: a badge 17 px high gives a box of 16 and a radius
    // of 8.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QColor wash = RouteColors::slow();
    wash.setAlphaF(0.16);
    p.fillPath(pill, wash);
}
