/*
 * Shows one list of personal rules as a card with its title, rule count and conflict mark. setList
 * reduces the rules to a count and a conflict flag and does not keep them; retranslate turns that
 * state into texts and paintEvent picks the border colour from it. A new language therefore needs
 * no new call of setList.
 */
#include "screens/routes/user_list_card.h"

#include "l10n/app_localizations.h"
#include "routing/policy_view_rules.h"
#include "screens/routes/conflict_badge.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/route_colors.h"
#include "theme/theme.h"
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

UserListCard::UserListCard(QWidget *parent)
    : RowButton(parent)
    , m_title(new Label({}, Label::Style::titleSmall))
    , m_subtitle(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
    , m_badge(new ConflictBadge)
{
    setObjectName(QStringLiteral("user_list_card"));
    setRadius(Theme::current().radii.card);
    m_title->setObjectName(QStringLiteral("user_list_title"));
    m_title->setElided(true);
    m_title->setMinimumWidth(kElidedMin);
    m_subtitle->setObjectName(QStringLiteral("user_list_subtitle"));
    m_badge->hide();
    const Spacing &s = Theme::current().spacing;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.lg, s.md, s.md, s.md);
    row->setSpacing(s.md);
    row->addWidget(new IconMark(QStringLiteral("tag"), 22), 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(s.xxs);
    auto *title = new QHBoxLayout;
    title->setSpacing(s.sm);
    title->addWidget(m_title, 0);
    title->addWidget(m_badge, 0);
    title->addStretch(1);
    column->addLayout(title);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
    row->addWidget(new IconMark(QStringLiteral("chevron_right"), 20), 0, Qt::AlignVCenter);
}

void UserListCard::setList(const QString &name, const QList<PersonalRule> &rules,
                           const QSet<QString> &conflicting)
{
    const bool conflict = PolicyViewRules::listInConflict(rules, conflicting);
    const int count = int(rules.size());
    // Only the name, the count and the conflict flag reach the screen, so a rule edited in place
    // changes nothing here unless it changes the flag. m_count starts at -1, which no list size
    // equals, so the first call goes through even for an unnamed, empty list.
    if (name == m_name && count == m_count && conflict == m_conflict)
        return;
    m_name = name;
    m_count = count;
    m_conflict = conflict;
    // The object name follows the list: "work" gives user_list_work, and an unnamed list gives
    // user_list_default.
    setObjectName(QStringLiteral("user_list_") +
                  (name.isEmpty() ? QStringLiteral("default") : name));
    m_badge->setVisible(conflict);
    retranslate();
    update();
}

void UserListCard::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_title->setText(PolicyViewRules::userListTitle(m_name, *texts));
    // The starting count of -1 also takes the second branch, so a card without a list yet reads as
    // empty.
    m_subtitle->setText(m_count > 0 ? texts->hmRulesCount(m_count) : texts->rtListEmpty());
    m_badge->setLabel(texts->rtConflictBadge());
    setAccessibleName(m_title->text());
    QStringList about{m_subtitle->text()};
    // The conflict is put in front, so it is read out before the rule count.
    if (m_conflict)
        about.prepend(texts->rtConflictBadge());
    setAccessibleDescription(about.join(QStringLiteral(", ")));
}

void UserListCard::paintEvent(QPaintEvent *event)
{
    {
        const Theme &theme = Theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // Half a unit of inset keeps the border, 1 wide and centred on the path, from being cut
        // off at the widget's edge.
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.radii.card,
                            theme.radii.card);
        p.fillPath(card, theme.card);
        p.setPen(QPen(m_conflict ? RouteColors::slow() : theme.colors.outlineVariant, 1));
        p.drawPath(card);
    }
    RowButton::paintEvent(event);
}

void UserListCard::changeEvent(QEvent *event)
{
    RowButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
