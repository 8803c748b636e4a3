/*
 * Pads and spaces the card's layout from the theme, read once at construction.
 */
#include "widgets/card.h"

#include "theme/theme.h"

#include <QVBoxLayout>

Card::Card(QWidget *parent)
    : QFrame(parent)
    , m_body(new QVBoxLayout(this))
{
    const Spacing &s = Theme::current().spacing;
    m_body->setContentsMargins(s.lg, s.lg, s.lg, s.lg);
    m_body->setSpacing(s.sm);
}
