#include "widgets/app_bar.h"

#include "theme/theme.h"
#include "widgets/icon_button.h"
#include "widgets/label.h"
#include "widgets/navigator.h"

#include <QHBoxLayout>
#include <QPainter>

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
    , m_title(new Label(title, Label::Style::titleLarge))
{
    const Spacing &s = Theme::current().spacing;
    m_row->setContentsMargins(s.lg, s.sm, s.sm, s.sm);
    m_row->setSpacing(s.xs);
    m_title->setObjectName(QStringLiteral("app_bar_title"));
    m_row->addWidget(m_title, 1);
    setFixedHeight(64);
}

IconButton *AppBar::addBackButton(const QString &backLabel)
{
    if (m_back)
        return m_back;
    m_back = new IconButton(QStringLiteral("arrow_back"), backLabel, 24, this);
    m_back->setObjectName(QStringLiteral("back_button"));
    m_back->setIconColor(Theme::current().colors.onSurface);
    const Spacing &s = Theme::current().spacing;
    m_row->setContentsMargins(s.xs, s.sm, s.sm, s.sm);
    m_row->insertWidget(0, m_back);
    m_row->insertSpacing(1, s.xs);
    connect(m_back, &IconButton::clicked, this, [this] {
        if (auto *navigator = Navigator::of(this))
            navigator->pop();
    });
    return m_back;
}

void AppBar::addAction(QWidget *action)
{
    action->setParent(this);
    m_row->addWidget(action);
}

void AppBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::current().background);
}
