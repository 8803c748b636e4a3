/*
 * Paints a rank number in the middle of a filled circle of fixed size. setRank stores the number
 * and asks for a repaint; paintEvent then works out both colours from the rank and the current
 * theme, so none are kept between paints.
 */
#include "screens/speedtest/rank_badge.h"

#include "theme/contrast.h"
#include "theme/theme.h"
#include "widgets/label.h"

#include <QPainter>

RankBadge::RankBadge(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(diameter, diameter);
}

void RankBadge::setRank(int rank)
{
    if (rank == m_rank)
        return;
    m_rank = rank;
    setAccessibleName(QString::number(rank));
    update();
}

QSize RankBadge::sizeHint() const
{
    return {diameter, diameter};
}

void RankBadge::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    // Rank 0, held until setRank is given another number, is drawn in the muted tint like the
    // later ranks.
    const bool first = m_rank == 1;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor ground =
        first ? Theme::warning() : withOpacity(theme.colors.onSurfaceVariant, 0.15);
    p.setBrush(ground);
    p.drawEllipse(QRectF(rect()));
    QFont font = Label::fontFor(Label::Style::labelLarge);
    font.setBold(true);
    p.setFont(font);
    // The text on the warning ground is chosen against that ground; the faint tint leaves
    // onSurface as it is.
    p.setPen(first ? Contrast::readable(theme.colors.onSurface, ground) : theme.colors.onSurface);
    p.drawText(rect(), Qt::AlignCenter, QString::number(m_rank));
}
