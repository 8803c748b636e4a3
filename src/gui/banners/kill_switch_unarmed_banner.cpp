/*
 * Builds a card with an icon beside a column of three labels, the last of which holds an error
 * text supplied by the caller. The constructor lays everything out once, then fills in words and
 * colours through retranslate() and restyle(); changeEvent() runs the same two again when the
 * language or the style changes. The error has no field of its own: setError() writes it into the
 * label and error() reads it back from there.
 */
#include "banners/kill_switch_unarmed_banner.h"

#include "banners/banner_card.h"
#include "banners/banner_shadow.h"
#include "banners/banner_surface.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int iconSize = 22;
}

KillSwitchUnarmedBanner::KillSwitchUnarmedBanner(QWidget *parent)
    : QWidget(parent)
    , m_card(new BannerCard)
    , m_icon(new IconLabel(QStringLiteral("shield_off"), iconSize, Inks::error))
    , m_title(new Label(QString(), Label::Style::titleSmall))
    , m_body(new Label(QString(), Label::Style::bodySmall))
    , m_error(new Label(QString(), Label::Style::monospace))
{
    setObjectName(QStringLiteral("kill_switch_unarmed_banner"));
    m_card->setShadows(bannerShadow());

    m_icon->setObjectName(QStringLiteral("kill_switch_unarmed_icon"));
    m_title->setObjectName(QStringLiteral("kill_switch_unarmed_title"));
    m_title->setWordWrap(true);
    m_body->setObjectName(QStringLiteral("kill_switch_unarmed_body"));
    m_body->setWordWrap(true);
    m_error->setObjectName(QStringLiteral("kill_switch_unarmed_error"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setLayoutDirection(Qt::LeftToRight); // the core's text is not Persian
    m_error->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Stays hidden until setError() gets a text that is not empty; a hidden label takes no room in
    // the column.
    m_error->hide();

    const Spacing &s = Theme::current().spacing;
    // Persian letters at a line's end draw past their advance: the texts keep that room inside
    // their own edges, taken from the gap to the icon so that they stand where they did.
    const int inkRoom = s.xxs;
    for (Label *label : {m_title, m_body, m_error})
        label->setContentsMargins(inkRoom, 0, inkRoom, 0);
    auto *text = new QVBoxLayout;
    text->setSpacing(s.xs);
    text->addWidget(m_title);
    text->addWidget(m_body);
    text->addWidget(m_error);
    // The icon and labels were made without a parent; adding them to the card's layout makes the
    // card their owner.
    auto *row = new QHBoxLayout(m_card);
    // This gap and the labels' left margin add up to s.md again, so change the two together.
    row->setSpacing(s.md - inkRoom);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addLayout(text, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    retranslate();
    restyle();
}

void KillSwitchUnarmedBanner::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    m_title->setText(texts->killSwitchUnarmedTitle());
    m_body->setText(texts->killSwitchUnarmedBody());
}

void KillSwitchUnarmedBanner::restyle()
{
    const Theme &theme = Theme::current();
    const QColor error = theme.colors.error;
    // Both colours derive from the theme's error colour, at 12 % and 40 %, so they are worked out
    // again on each style change.
    m_card->setColors(bannerSurface(theme, withOpacity(error, 0.12)), withOpacity(error, 0.40));
}

void KillSwitchUnarmedBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::StyleChange)
        restyle();
}

void KillSwitchUnarmedBanner::setError(const QString &coreError)
{
    m_error->setText(coreError);
    // An empty text hides the label, so an earlier error leaves no blank line behind.
    m_error->setVisible(!coreError.isEmpty());
}

QString KillSwitchUnarmedBanner::error() const
{
    return m_error->text();
}
