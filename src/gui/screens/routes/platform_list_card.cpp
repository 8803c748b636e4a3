/*
 * Shows one policy category as a pressable row and reports what the user asks for without changing
 * the category itself. setCategory() is the way in: it stores the value, fills the parts and lets
 * retranslate() write the texts that depend on the language. A tap on the switch goes out as
 * switchRequested, and the switch moves for good when a later setCategory() brings the new state.
 */
#include "screens/routes/platform_list_card.h"

#include "l10n/app_localizations.h"
#include "routing/policy_view_rules.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/pick_frame.h"
#include "screens/routes/verdict_chip.h"
#include "theme/theme.h"
#include "widgets/label.h"
#include "widgets/switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// An elided text may shrink this far before the row runs out of room.
constexpr int kElidedMin = 24;
} // namespace

PlatformListCard::PlatformListCard(QWidget *parent)
    : RowButton(parent)
    , m_icon(new IconMark(QStringLiteral("settings"), 22))
    , m_name(new Label({}, Label::Style::titleSmall))
    , m_subtitle(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
    , m_chip(new VerdictChip)
    , m_switch(new Switch)
{
    setObjectName(QStringLiteral("platform_list_card"));
    setRadius(Theme::current().radii.card);
    m_name->setObjectName(QStringLiteral("platform_list_name"));
    m_name->setElided(true);
    m_name->setMinimumWidth(kElidedMin);
    m_subtitle->setObjectName(QStringLiteral("platform_list_subtitle"));
    m_subtitle->setElided(true);
    m_subtitle->setMinimumWidth(kElidedMin);
    m_switch->setObjectName(QStringLiteral("platform_list_switch"));
    RowButton::passMouse(m_switch);
    const Spacing &s = Theme::current().spacing;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.lg, s.md, s.md, s.md);
    row->setSpacing(s.md);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(s.xxs);
    column->addWidget(m_name);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    row->addWidget(new IconMark(QStringLiteral("chevron_right"), 20), 0, Qt::AlignVCenter);
    // The button has already flipped when clicked arrives, so it is set back to the stored state
    // while the argument keeps the wanted one. With a category that is on, a tap gives false: the
    // switch returns to on and the request asks for false. setChecked() does not emit clicked, so
    // this cannot loop.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        // The status decides where the switch stands.
        m_switch->setChecked(m_category.isOn());
        emit switchRequested(m_category.code, on);
    });
}

QString PlatformListCard::iconName(const QString &code)
{
    switch (PolicyViewRules::categoryIcon(code)) {
    case PolicyViewRules::CategoryIcon::chip:
        return QStringLiteral("magic_wand");
    case PolicyViewRules::CategoryIcon::play:
        return QStringLiteral("campaign");
    case PolicyViewRules::CategoryIcon::noEntry:
        return QStringLiteral("visibility_off");
    case PolicyViewRules::CategoryIcon::shield:
        return QStringLiteral("shield");
    case PolicyViewRules::CategoryIcon::sliders:
        break;
    }
    return QStringLiteral("settings");
}

void PlatformListCard::setCategory(const PolicyCategory &category)
{
    // The first call must go through even if the category equals the default one held so far, or
    // the row would stay blank; m_set tells that case apart.
    if (m_set && category == m_category)
        return;
    m_set = true;
    m_category = category;
    setObjectName(QStringLiteral("platform_list_") + category.code);
    m_icon->setName(iconName(category.code));
    m_name->setText(category.name);
    m_chip->setVerdict(category.shownAction());
    m_switch->setChecked(category.isOn());
    // Comes after the chip has its verdict, because the accessible description is put together
    // from the chip's text.
    retranslate();
}

void PlatformListCard::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_subtitle->setText(PolicyViewRules::categorySubtitle(m_category, *texts));
    setAccessibleName(m_category.name);
    setAccessibleDescription(m_subtitle->text() + QStringLiteral(", ") + m_chip->text());
    m_switch->setAccessibleName(m_category.name);
}

void PlatformListCard::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the base class paints, as a widget can have one
        // active painter at a time. The frame goes first so that it lies beneath.
        QPainter p(this);
        PickFrame().paint(p, QRectF(rect()));
    }
    RowButton::paintEvent(event);
}

void PlatformListCard::changeEvent(QEvent *event)
{
    RowButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
