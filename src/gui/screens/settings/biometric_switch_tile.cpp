/*
 * Builds a switch row over a lock setting that the tile does not store: one callback reads the
 * value and another starts the change. User toggles go out through the second callback, and the
 * holder's change signal leads back to refresh, which redraws the row. Availability is asked for
 * once, at construction, and the row stays disabled until a yes arrives.
 */
#include "screens/settings/biometric_switch_tile.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "util/async.h"
#include "widgets/list_tile.h"
#include "widgets/switch.h"

#include <QEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

BiometricSwitchTile::BiometricSwitchTile(LockProvider &lock, Texts texts,
                                         std::function<bool()> value,
                                         std::function<QCoro::Task<void>(bool)> flip,
                                         QWidget *parent)
    : QWidget(parent)
    , m_lock(lock)
    , m_texts(std::move(texts))
    , m_value(std::move(value))
    , m_flip(std::move(flip))
    , m_tile(new ListTile(QString(), QString(), m_texts.icon))
    , m_switch(new Switch)
{
    setObjectName(m_texts.objectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tile);
    m_switch->setObjectName(m_texts.objectName + QStringLiteral("-switch"));
    // The tile names its switch by its title.
    m_tile->setTrailing(m_switch);
    // Only a position that differs from the stored value starts a change.
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != m_value())
            startDetached(m_flip(on), QStringLiteral("biometric setting"));
    });
    connect(&m_lock, &LockProvider::changed, this, &BiometricSwitchTile::refresh);
    refresh();
    startDetached(askAvailability(), QStringLiteral("biometric availability"));
}

QCoro::Task<void> BiometricSwitchTile::askAvailability()
{
    // The tile may be destroyed while the answer is pending, so members are touched after the
    // await only if this pointer still holds.
    QPointer<BiometricSwitchTile> self(this);
    bool answer = false;
    try {
        auto asked = m_lock.biometricAvailable();
        answer = co_await std::move(asked);
    } catch (...) {
        // A failed query counts as "not available", which leaves the row disabled.
        answer = false;
    }
    if (!self)
        co_return;
    self->m_available = answer;
    self->refresh();
}

void BiometricSwitchTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

void BiometricSwitchTile::refresh()
{
    const bool can = m_available.value_or(false);
    const auto l10n = AppLocalizations::current();
    m_tile->setTitle((*l10n.*m_texts.title)());
    // An empty optional does not equal false: before the answer the row is disabled but still
    // shows its normal description.
    m_tile->setSubtitle(m_available == false ? l10n->lockBiometricUnavailable()
                                             : (*l10n.*m_texts.description)());
    // Keeps setChecked from emitting toggled, so showing the stored value never looks like a
    // user's flip.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(m_value());
    m_switch->setEnabled(can);
    m_tile->setEnabled(can);
}
