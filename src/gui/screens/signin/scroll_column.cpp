/*
 * Builds a scroll area whose canvas holds a width-limited column between two stretches; pages add
 * their content through column().
 */
#include "screens/signin/scroll_column.h"

#include "theme/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ScrollColumn::ScrollColumn(int maxWidth, QWidget *parent)
    : QScrollArea(parent)
{
    // The canvas follows the width of the viewport, which the centring relies on.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own: it scrolls to whatever inside takes the focus.
    setFocusPolicy(Qt::NoFocus);
    const Spacing &s = Theme::current().spacing;
    auto *canvas = new QWidget;
    auto *row = new QHBoxLayout(canvas);
    row->setContentsMargins(s.xl, s.xl, s.xl, s.xxl);
    auto *holder = new QWidget;
    holder->setMaximumWidth(maxWidth);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(s.lg);
    row->addStretch(1);
    // The large factor gives the column nearly all the width until it reaches its maximum; the
    // side stretches then share the rest. With a maximum of 480 in a row of 1000, each side gets
    // 260.
    row->addWidget(holder, 1000);
    row->addStretch(1);
    setWidget(canvas);
}
