/*
 * Lays out a title, an optional back button and actions in one row, and pops the enclosing
 * navigator on a back click. Whether the button shows depends on the bar's place in the widget
 * tree, so it is worked out again at each show event. Margins depend on that visibility and must
 * be applied after it changes.
 */
#include "widgets/app_bar.h"

#include "theme/theme.h"
#include "widgets/icon_button.h"
#include "widgets/label.h"
#include "widgets/navigator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
    , m_title(new Label(title, Label::Style::titleLarge))
{
    m_row->setSpacing(Theme::current().spacing.xs);
    applyMargins();
    m_title->setObjectName(QStringLiteral("app_bar_title"));
    m_row->addWidget(m_title, 1);
    setFixedHeight(64);
}

void AppBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

IconButton *AppBar::addBackButton(const QString &backLabel)
{
    // Returning early keeps a second call from adding another button and connection.
    if (m_back) {
        m_back->setLabel(backLabel);
        return m_back;
    }
    m_back = new IconButton(QStringLiteral("arrow_back"), backLabel, 24, this);
    m_back->setObjectName(QStringLiteral("back_button"));
    m_back->setIconInk(Inks::onSurface);
    m_row->insertWidget(0, m_back);
    m_row->insertSpacing(1, Theme::current().spacing.xs);
    applyMargins();
    connect(m_back, &IconButton::clicked, this, [this] {
        if (auto *navigator = Navigator::of(this))
            navigator->pop();
    });
    return m_back;
}

void AppBar::setBackLabel(const QString &backLabel)
{
    m_backOnlyWhenPushed = true;
    // The bar may not be inside a navigator yet, which hides the button for now; showEvent()
    // decides again.
    addBackButton(backLabel)->setVisible(onPushedPage());
    applyMargins();
}

bool AppBar::onPushedPage() const
{
    const Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return false;
    const QWidget *page = this;
    // Climbs to the ancestor directly below the navigator, the widget to compare with its root
    // page.
    while (page->parentWidget() && page->parentWidget() != navigator)
        page = page->parentWidget();
    return page != navigator->rootPage();
}

void AppBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_back && m_backOnlyWhenPushed) {
        m_back->setVisible(onPushedPage());
        applyMargins();
    }
}

void AppBar::addAction(QWidget *action)
{
    action->setParent(this);
    m_row->addWidget(action);
}

void AppBar::applyMargins()
{
    // Layout margins do not follow the reading direction by themselves.
    const Spacing &s = Theme::current().spacing;
    // isHidden() reads the button's own flag; isVisible() would also be false while the window is
    // not shown.
    const int start = m_back && !m_back->isHidden() ? s.xs : s.lg;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_row->setContentsMargins(rtl ? s.sm : start, s.sm, rtl ? start : s.sm, s.sm);
}

void AppBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        applyMargins();
}

void AppBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::current().background);
}
