/*
 * Shows one device record as a card with a name, the time since it was last seen and a remove
 * button. setDevice() stores the record with the moment it was read, and retranslate() builds the
 * texts from those two, so a language change can redo them without new data. The tile removes
 * nothing itself: the button's click goes out as removeRequested(), and the receiver reads
 * device().
 */
#include "screens/account/device_tile.h"

#include "l10n/app_localizations.h"
#include "l10n/human_delta.h"
#include "screens/account/account_row.h"
#include "theme/theme.h"
#include "widgets/card.h"
#include "widgets/icon_button.h"

#include <QEvent>
#include <QVBoxLayout>

DeviceTile::DeviceTile(QWidget *parent)
    : QWidget(parent)
    , m_row(new AccountRow(QStringLiteral("devices"), Inks::primary))
    , m_remove(new IconButton(QStringLiteral("delete"), QString(), 22))
{
    setObjectName(QStringLiteral("device_tile"));
    m_remove->setObjectName(QStringLiteral("device_remove"));
    m_row->setTrailing(m_remove);
    // The copy starts from the label's own font, so only the weight changes, not the family or
    // size.
    QFont semiBold = m_row->titleLabel()->font();
    semiBold.setWeight(QFont::DemiBold);
    m_row->titleLabel()->setFont(semiBold);
    auto *card = new Card;
    card->body()->setContentsMargins(0, 0, 0, 0);
    card->body()->addWidget(m_row);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    connect(m_remove, &IconButton::clicked, this, &DeviceTile::removeRequested);
}

QString DeviceTile::_humanDelta(const AppLocalizations &texts, const QDateTime &now,
                                const QDateTime &time)
{
    return humanDelta(texts, now, time);
}

void DeviceTile::setDevice(const TunnelDevice &device, const QDateTime &now)
{
    // Both values are stored before retranslate() reads them. The age shown is measured against
    // this `now`, so it doesn't advance until the next setDevice() call.
    m_device = device;
    m_now = now;
    retranslate();
}

QString DeviceTile::shownName() const
{
    if (!m_device.name.isEmpty())
        return m_device.name;
    // An unnamed device needs the localizations; without them the name stays empty.
    const auto texts = AppLocalizations::of(this);
    return texts ? texts->deviceUnknown() : QString();
}

void DeviceTile::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_row->setTitle(shownName());
    m_row->setSubtitle(humanDelta(*texts, m_now, m_device.lastSeen));
    // The button says which device it removes.
    m_remove->setLabel(texts->deviceRevokeConfirm() + QStringLiteral(": ") + shownName());
}

void DeviceTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
