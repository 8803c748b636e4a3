/*
 * Lays out a single row: a round avatar, then a title above a line with the plan chip and the
 * device count. setProfile writes the plan straight to its label and stores the e-mail, account
 * number and count, from which retranslate works out the title and the device text. changeEvent
 * runs retranslate again when the language or the reading direction changes, so those two labels
 * are rebuilt from the stored values, while the plan keeps the text it was given.
 */
#include "screens/account/profile_header.h"

#include "account/account_summary.h"
#include "l10n/app_localizations.h"
#include "screens/signin/reading_alignment.h"
#include "theme/theme.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/tinted_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Half the avatar's side: the box is fixed at 2 * 28 = 56 px square, so a corner radius of 28
// makes it a circle. Changing this value resizes the box with it.
constexpr int kAvatarRadius = 28;
constexpr int kAvatarIcon = 32;
constexpr int kChipRadius = 6;

// These colour functions are handed to the boxes and the icon uncalled, so the header itself picks
// no fixed colour when it is built.
QColor secondaryContainer(const Theme &theme)
{
    return theme.colors.secondaryContainer;
}

QColor onSecondaryContainer(const Theme &theme)
{
    return theme.colors.onSecondaryContainer;
}

QColor primaryContainer(const Theme &theme)
{
    return theme.colors.primaryContainer;
}
} // namespace

// The parts are made without a parent; the layouts below hand them to this widget, the avatar or
// the chip, which then own them.
ProfileHeader::ProfileHeader(QWidget *parent)
    : QWidget(parent)
    , m_avatar(new TintedBox(secondaryContainer, 1.0, kAvatarRadius))
    , m_title(new Label(QStringLiteral("—"), Label::Style::titleMedium))
    , m_planChip(new TintedBox(primaryContainer, 1.0, kChipRadius))
    , m_plan(new Label(QStringLiteral("—"), Label::Style::labelSmall))
    , m_devices(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
{
    setObjectName(QStringLiteral("profile_header"));
    const Spacing &s = Theme::current().spacing;
    m_avatar->setFixedSize(2 * kAvatarRadius, 2 * kAvatarRadius);
    auto *avatarLayout = new QHBoxLayout(m_avatar);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    avatarLayout->addWidget(
        new IconLabel(QStringLiteral("person"), kAvatarIcon, onSecondaryContainer), 0,
        Qt::AlignCenter);

    m_title->setObjectName(QStringLiteral("profile_title"));
    // A widget's font is read-only in place, so the weight is changed on a copy that is set back.
    QFont semiBold = m_title->font();
    semiBold.setWeight(QFont::DemiBold);
    m_title->setFont(semiBold);
    m_title->setElided(true);
    m_plan->setObjectName(QStringLiteral("profile_plan"));
    QFont planFont = m_plan->font();
    planFont.setWeight(QFont::DemiBold);
    m_plan->setFont(planFont);
    // The label becomes a child of the chip, so showing or hiding the chip takes the plan text
    // with it.
    auto *chipLayout = new QHBoxLayout(m_planChip);
    chipLayout->setContentsMargins(s.sm, s.xxs, s.sm, s.xxs);
    chipLayout->addWidget(m_plan);
    m_devices->setObjectName(QStringLiteral("profile_devices"));

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(s.sm);
    line->addWidget(m_planChip);
    line->addWidget(m_devices);
    line->addStretch(1);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(s.xs);
    texts->addWidget(m_title);
    texts->addLayout(line);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(s.lg);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    // Gives the title and the device label their first text from empty strings and a count of 0,
    // before setProfile has been called.
    retranslate();
}

void ProfileHeader::setProfile(const QString &email, const QString &accountNumber,
                               const QString &plan, qint64 deviceCount)
{
    m_email = email;
    m_accountNumber = accountNumber;
    m_deviceCount = deviceCount;
    // The plan as served, even when empty: only a missing record reads "—".
    m_plan->setText(plan);
    m_planChip->setVisible(true);
    // Must come after the fields are stored, since the title and the device text are read from
    // them.
    retranslate();
}

void ProfileHeader::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    // Without texts the labels stay as they are; the stored values are kept for the next call.
    if (!texts)
        return;
    // Set again on each run, because a change of reading direction also ends up here.
    m_title->setAlignment(readingAlignment());
    m_title->setText(profileTitle(m_email, m_accountNumber, *texts));
    m_devices->setText(texts->deviceCountLabel(int(m_deviceCount)));
}

void ProfileHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        retranslate();
}
