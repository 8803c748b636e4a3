/*
 * Stacks a fixed-size icon over a wrapping text. set() stores the icon's name and tone, and
 * restyle() renders the pixmap from them in the theme's colours. A style change runs restyle()
 * again, since a finished pixmap would keep the old colour.
 */
#include "screens/support/centered_state.h"

#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {
constexpr int kIcon = 56;
} // namespace

CenteredState::CenteredState(QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel)
    , m_text(new Label({}, Label::Style::bodyMedium, Label::Tone::muted))
{
    m_icon->setObjectName(QStringLiteral("centered_state_icon"));
    m_icon->setFixedSize(kIcon, kIcon);
    m_icon->setAlignment(Qt::AlignCenter);
    m_text->setObjectName(QStringLiteral("centered_state_text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 120, 32, 24);
    column->setSpacing(0);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(m_text);
    // The stretch takes the spare height, so icon and text stay together below the top margin.
    column->addStretch(1);
}

void CenteredState::set(const QString &iconName, Tone tone, const QString &text)
{
    m_text->setText(text);
    // The text is always updated, but the icon is rendered again only for a new name or tone, or
    // when there is no pixmap yet.
    if (iconName == m_iconName && tone == m_tone && !m_icon->pixmap().isNull())
        return;
    m_iconName = iconName;
    m_tone = tone;
    restyle();
}

void CenteredState::restyle()
{
    // A style change can come before the first set(): nothing to draw yet.
    if (m_iconName.isEmpty()) {
        m_icon->clear();
        return;
    }
    const Theme &theme = Theme::current();
    const QColor color = m_tone == Tone::error ? theme.colors.error : theme.muted();
    m_icon->setPixmap(Icons::pixmap(m_iconName, color, kIcon, devicePixelRatioF()));
}

void CenteredState::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        restyle();
}
