#include "banners/kill_switch_unarmed_banner.h"

#include "banners/banner_card.h"
#include "banners/banner_shadow.h"
#include "banners/banner_surface.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int iconSize = 22;
}

KillSwitchUnarmedBanner::KillSwitchUnarmedBanner(QWidget *parent)
    : QWidget(parent)
    , m_card(new BannerCard)
    , m_error(new Label(QString(), Label::Style::monospace))
{
    setObjectName(QStringLiteral("kill_switch_unarmed_banner"));
    const Theme &theme = Theme::current();
    const auto texts = AppLocalizations::of(this);
    const QColor error = theme.colors.error;
    m_card->setColors(bannerSurface(theme, withOpacity(error, 0.12)), withOpacity(error, 0.40));
    m_card->setShadows(bannerShadow());

    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("kill_switch_unarmed_icon"));
    icon->setPixmap(
        Icons::pixmap(QStringLiteral("shield_off"), error, iconSize, devicePixelRatioF()));
    icon->setFixedSize(iconSize, iconSize);
    auto *title = new Label(texts->killSwitchUnarmedTitle(), Label::Style::titleSmall);
    title->setObjectName(QStringLiteral("kill_switch_unarmed_title"));
    title->setWordWrap(true);
    auto *body = new Label(texts->killSwitchUnarmedBody(), Label::Style::bodySmall);
    body->setObjectName(QStringLiteral("kill_switch_unarmed_body"));
    body->setWordWrap(true);
    m_error->setObjectName(QStringLiteral("kill_switch_unarmed_error"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setLayoutDirection(Qt::LeftToRight); // the core's text is not Persian
    m_error->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_error->hide();

    const Spacing &s = theme.spacing;
    auto *text = new QVBoxLayout;
    text->setSpacing(s.xs);
    text->addWidget(title);
    text->addWidget(body);
    text->addWidget(m_error);
    auto *row = new QHBoxLayout(m_card);
    row->setSpacing(s.md);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(text, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
}

void KillSwitchUnarmedBanner::setError(const QString &coreError)
{
    m_error->setText(coreError);
    m_error->setVisible(!coreError.isEmpty());
}

QString KillSwitchUnarmedBanner::error() const
{
    return m_error->text();
}
