/*
 * A bar with a single wrapping label that paints its own surface. The colours are read from the
 * theme at each paint, while the margins are read once, in the constructor.
 */
#include "screens/support/closed_banner.h"

#include "theme/theme.h"
#include "widgets/label.h"

#include <QPainter>
#include <QVBoxLayout>

ClosedBanner::ClosedBanner(QWidget *parent)
    : QWidget(parent)
    , m_text(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
{
    setObjectName(QStringLiteral("closed_banner"));
    m_text->setObjectName(QStringLiteral("closed_banner_text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    const Spacing &s = Theme::current().spacing;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(s.lg, s.lg, s.lg, s.lg);
    column->addWidget(m_text);
}

void ClosedBanner::setText(const QString &text)
{
    m_text->setText(text);
}

void ClosedBanner::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.fillRect(rect(), theme.field);
    // Drawn after the surface, which would otherwise cover the line.
    p.fillRect(QRect(0, 0, width(), 1), theme.divider);
}
