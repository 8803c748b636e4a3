/*
 * Shows an exit filter as one clickable card and changes nothing in the filter itself. setFilter
 * stores the new value, then updates the icon colour and the home code, and then has retranslate
 * rebuild the texts from the stored filter. A language change runs retranslate alone, so whatever
 * it shows has to be derivable from the stored filter and the labels. The card's background and
 * border are painted here, from the pressed, hover, active and keyboard focus state.
 */
#include "screens/routes/exit_filter_button.h"

#include "l10n/app_localizations.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/route_colors.h"
#include "theme/theme.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// An elided text may shrink this far before the row runs out of room.
constexpr int kElidedMin = 24;
} // namespace

ExitFilterButton::ExitFilterButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(new IconMark(QStringLiteral("settings"), 22))
    , m_title(new Label({}, Label::Style::titleSmall))
    , m_summary(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
    , m_home(new Label({}, Label::Style::labelLarge, Label::Tone::muted))
{
    setObjectName(QStringLiteral("exit_filter_button"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont bold = m_title->font();
    bold.setWeight(QFont::Bold);
    m_title->setFont(bold);
    m_title->setObjectName(QStringLiteral("exit_filter_title"));
    m_summary->setObjectName(QStringLiteral("exit_filter_summary"));
    m_summary->setElided(true);
    // The explicit minimum lets the layout squeeze the summary down to this width and so leave
    // room for the home code and the chevron.
    m_summary->setMinimumWidth(kElidedMin);
    m_home->setObjectName(QStringLiteral("exit_filter_home"));
    auto *chevron = new IconMark(QStringLiteral("chevron_right"), 20);

    const Spacing &s = Theme::current().spacing;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.lg, s.md, s.md, s.md);
    row->setSpacing(s.md);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(s.xxs);
    column->addWidget(m_title);
    column->addWidget(m_summary);
    row->addLayout(column, 1);
    row->addWidget(m_home, 0, Qt::AlignVCenter);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    // The children let mouse events through, so that a press on a label or icon reaches the
    // button. This has to follow the layout calls: the widgets of the inner column become children
    // of the button when that column is added to the row.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Gives the labels and icon their first state; m_set is still false, so this call goes through
    // even if the default equals the empty member.
    setFilter(AutoRoutingPref::defaultFilter());
}

// The mode picks the sentence and the list modes put the count in it: a blocklist of three
// countries gives rtExitFilterBlockSub(3). In mode any the count is ignored, even if countries are
// still stored.
QString ExitFilterButton::_summary(const AutoRoutingPref &filter, const AppLocalizations &texts)
{
    const int count = int(filter.countries().size());
    switch (filter.mode()) {
    case AutoExitFilterMode::blocklist:
        return texts.rtExitFilterBlockSub(count);
    case AutoExitFilterMode::allowlist:
        return texts.rtExitFilterAllowSub(count);
    case AutoExitFilterMode::any:
        break;
    }
    return texts.rtExitFilterAnySub();
}

void ExitFilterButton::setFilter(const AutoRoutingPref &filter)
{
    if (m_set && filter == m_filter)
        return;
    m_set = true;
    // The filter has to be stored before active() is asked, since that reads m_filter.
    m_filter = filter;
    if (active())
        m_icon->setColor(RouteColors::selected());
    else
        m_icon->setInk(Inks::muted);
    const std::optional<QString> home = filter.homeCountry();
    // The home code needs no translation, so it is set here, ahead of retranslate, which copies it
    // into the accessible description.
    m_home->setText(home ? home->toUpper() : QString());
    m_home->setVisible(home.has_value());
    retranslate();
    update();
}

void ExitFilterButton::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_title->setText(texts->rtExitFilter());
    m_summary->setText(_summary(m_filter, *texts));
    setAccessibleName(texts->rtExitFilter());
    QStringList about{m_summary->text()};
    // isVisibleTo asks whether the label would show if the button did. isVisible would be false
    // until the window is on screen, and the description would then miss the home country.
    if (m_home->isVisibleTo(this))
        about.append(texts->rtHomeCountryLabel() + QStringLiteral(": ") + m_home->text());
    setAccessibleDescription(about.join(QStringLiteral(", ")));
}

void ExitFilterButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.radii.card,
                        theme.radii.card);
    p.fillPath(card, theme.card);
    if (isDown())
        p.fillPath(card, theme.pressedTint);
    else if (underMouse())
        p.fillPath(card, theme.hoverTint);
    const bool keyboard = property("keyboardFocus").toBool();
    // Keyboard focus takes precedence over the active colour and also doubles the border width
    // from 1 to 2.
    QColor border = active() ? RouteColors::selected() : theme.colors.outline;
    if (keyboard)
        border = theme.colors.primary;
    p.setPen(QPen(border, keyboard ? 2 : 1));
    p.drawPath(card);
}

void ExitFilterButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void ExitFilterButton::keyPressEvent(QKeyEvent *event)
{
    // A key that clickOnEnter has handled stops here; the others go to the base class, which
    // clicks on Space.
    if (clickOnEnter(this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

void ExitFilterButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    markKeyboardFocus(this, event);
    update();
}

void ExitFilterButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    markKeyboardFocus(this, event);
    update();
}
