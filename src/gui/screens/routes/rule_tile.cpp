/*
 * Draws one routing rule as a card and reports a click on its cross through removeRequested.
 * setRule copies the given Rule into m_rule and passes its parts to the child widgets; retranslate
 * and paintEvent later read m_rule again for the accessible texts and the border colour. The card
 * does not remove anything itself.
 */
#include "screens/routes/rule_tile.h"

#include "l10n/app_localizations.h"
#include "screens/routes/conflict_badge.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/route_colors.h"
#include "screens/routes/verdict_chip.h"
#include "theme/theme.h"
#include "widgets/icon_button.h"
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

RuleTile::RuleTile(QWidget *parent)
    : RowButton(parent)
    , m_icon(new IconMark(QStringLiteral("globe"), 20))
    , m_value(new Label({}, Label::Style::bodyMedium))
    , m_badge(new ConflictBadge)
    , m_subtitle(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
    , m_chip(new VerdictChip)
    , m_remove(new IconButton(QStringLiteral("close"), QString(), 18))
{
    setObjectName(QStringLiteral("rule_tile"));
    setRadius(Theme::current().radii.button);
    m_value->setObjectName(QStringLiteral("rule_tile_value"));
    m_value->setElided(true);
    m_value->setMinimumWidth(kElidedMin);
    m_subtitle->setObjectName(QStringLiteral("rule_tile_subtitle"));
    m_subtitle->setElided(true);
    m_subtitle->setMinimumWidth(kElidedMin);
    m_remove->setObjectName(QStringLiteral("rule_tile_remove"));
    RowButton::passMouse(m_remove);
    m_badge->hide();
    const Spacing &s = Theme::current().spacing;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.md, s.sm, s.sm, s.sm);
    row->setSpacing(s.md);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(s.sm);
    top->addWidget(m_value, 0);
    top->addWidget(m_badge, 0);
    // Takes the width left over in the line, so that the badge stays right beside the value
    // instead of drifting to the edge.
    top->addStretch(1);
    column->addLayout(top);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    connect(m_remove, &QAbstractButton::clicked, this, &RuleTile::removeRequested);
    // No tap action, no cross and no badge: the same state as a default Rule, until setRule says
    // otherwise.
    setTappable(false);
    m_remove->hide();
}

void RuleTile::setRule(const Rule &rule)
{
    // A default Rule equals the initial m_rule, so equality alone would skip the first call with
    // such a rule. The check of the text lets it through as long as no value is shown.
    if (rule == m_rule && !m_value->text().isEmpty())
        return;
    m_rule = rule;
    m_icon->setName(rule.cidr ? QStringLiteral("dns") : QStringLiteral("globe"));
    m_value->setText(rule.value);
    m_badge->setVisible(rule.conflict);
    m_subtitle->setText(rule.subtitle);
    m_subtitle->setVisible(!rule.subtitle.isEmpty());
    m_chip->setVerdict(rule.verdict);
    m_remove->setVisible(rule.removable);
    setTappable(rule.tappable);
    // Must follow setVerdict, because the accessible description starts with the text of the chip.
    retranslate();
    update();
}

void RuleTile::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_badge->setLabel(texts->rtConflictBadge());
    // The value is part of the label, so the crosses of different rules can be told apart without
    // seeing the cards.
    m_remove->setLabel(texts->delete_() + QStringLiteral(": ") + m_rule.value);
    setAccessibleName(m_rule.value);
    QStringList about{m_chip->text()};
    if (!m_rule.subtitle.isEmpty())
        about.append(m_rule.subtitle);
    if (m_rule.conflict)
        about.append(texts->rtConflictBadge());
    setAccessibleDescription(about.join(QStringLiteral(", ")));
}

void RuleTile::paintEvent(QPaintEvent *event)
{
    {
        const Theme &theme = Theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // The pen is 1 wide and centred on the path. Half a unit of inset keeps it inside the
        // widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.radii.button,
                            theme.radii.button);
        p.fillPath(card, theme.card);
        p.setPen(QPen(m_rule.conflict ? RouteColors::slow() : theme.colors.outlineVariant, 1));
        p.drawPath(card);
    }
    RowButton::paintEvent(event);
}

void RuleTile::changeEvent(QEvent *event)
{
    RowButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
