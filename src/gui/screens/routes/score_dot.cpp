/*
 * Paints a score as a small filled circle; the colour is worked out from m_score at paint time, so
 * a changed score needs only a repaint.
 */
#include "screens/routes/score_dot.h"

#include "screens/routes/route_colors.h"

#include <QPainter>

ScoreDot::ScoreDot(qint64 score, QWidget *parent)
    : QWidget(parent)
    , m_score(score)
{
    setObjectName(QStringLiteral("score_dot"));
    setFixedSize(8, 8);
    // Clicks on the dot go to the row under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScoreDot::setScore(qint64 score)
{
    if (score == m_score)
        return;
    m_score = score;
    update();
}

QColor ScoreDot::color() const
{
    return RouteColors::of(LocationListRules::scoreTone(m_score));
}

void ScoreDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color());
    p.drawEllipse(QRectF(rect()));
}
