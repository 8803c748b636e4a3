#include "screens/account/invited_tile.h"

#include "l10n/app_localizations.h"
#include "l10n/short_date.h"
#include "theme/theme.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/tinted_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

InvitedTile::InvitedTile(QWidget *parent)
    : QWidget(parent)
    , m_title(new Label(QString(), Label::Style::titleSmall))
    , m_subtitle(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
    , m_chip(new TintedBox(Inks::primary, 0.12, Theme::current().radii.chip))
    , m_chipIcon(new IconLabel(QStringLiteral("check"), 16, Inks::primary))
    , m_chipText(new Label(QString(), Label::Style::labelMedium, Label::Tone::primary))
{
    setObjectName(QStringLiteral("invited_tile"));
    const Spacing &s = Theme::current().spacing;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.lg, s.md, s.lg, s.md);
    row->setSpacing(s.lg);
    row->addWidget(new IconLabel(QStringLiteral("person"), 24, Inks::muted), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(s.xxs);
    m_title->setObjectName(QStringLiteral("invited_tile_title"));
    // An address can be long. Eliding, together with the Ignored policy, keeps its length from
    // widening the row; the title takes the width left over, but at least 40 pixels.
    m_title->setElided(true);
    m_title->setMinimumWidth(40);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitle->setObjectName(QStringLiteral("invited_tile_date"));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_chip->setObjectName(QStringLiteral("invited_tile_reward"));
    auto *chip = new QHBoxLayout(m_chip);
    chip->setContentsMargins(s.sm, s.xs, s.md, s.xs);
    chip->setSpacing(s.xs);
    chip->addWidget(m_chipIcon);
    m_chipText->setObjectName(QStringLiteral("invited_tile_reward_text"));
    chip->addWidget(m_chipText);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    setMinimumHeight(56);
}

// The status is matched exactly; an empty or unfamiliar one gives no reward, which hides the chip
// instead of showing a wrong state.
InvitedTile::Reward InvitedTile::rewardOf(const ReferredUser &user)
{
    if (user.rewardStatus == u"granted")
        return Reward::granted;
    if (user.rewardStatus == u"pending")
        return Reward::pending;
    return Reward::none;
}

void InvitedTile::setUser(const ReferredUser &user, const QString &language)
{
    // Stored first, because the texts set by retranslate() come from these members.
    m_user = user;
    m_language = language;
    switch (reward()) {
    case Reward::granted:
        m_chip->setInk(Inks::primary);
        m_chipIcon->setIcon(QStringLiteral("check"), Inks::primary);
        m_chipText->setTone(Label::Tone::primary);
        break;
    case Reward::pending:
        m_chip->setInk(Inks::muted);
        m_chipIcon->setIcon(QStringLiteral("clock"), Inks::muted);
        m_chipText->setTone(Label::Tone::muted);
        break;
    // The old look may stay, as the chip is hidden below.
    case Reward::none:
        break;
    }
    m_chip->setVisible(reward() != Reward::none);
    retranslate();
}

void InvitedTile::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_title->setText(m_user.email.isEmpty() ? texts->referralAnon() : m_user.email);
    // The tooltip gives the title a second place to be read when the row is too narrow for it.
    m_title->setToolTip(m_title->text());
    // The moment is converted to local time before the date is taken, as the day can differ: 22:30
    // UTC on 3 March is already 4 March at UTC+3. The date follows the language passed to
    // setUser(), so the owner calls that again to change it.
    const QString date = m_user.createdAt
                             ? shortDate(m_user.createdAt->toLocalTime().date(), m_language)
                             : QString();
    m_subtitle->setText(date);
    // A user without a date gets no subtitle line at all, rather than a blank one.
    m_subtitle->setVisible(!date.isEmpty());
    // With no reward the chip is hidden, so its text is left alone.
    if (reward() == Reward::granted)
        m_chipText->setText(texts->referralRewardDays(int(m_user.rewardAmount)));
    else if (reward() == Reward::pending)
        m_chipText->setText(texts->referralRewardPending());
}

void InvitedTile::changeEvent(QEvent *event)
{
    // The base class handles the event first, then the texts are rebuilt from the stored user.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
