/*
 * Shows the current re-lock policy in a row and lets the user pick another from a sheet. refresh()
 * reads the policy from the lock holder at construction, on the holder's change signal and on a
 * language change. A tap starts choose(), which builds a new sheet each time; the tapped row gives
 * its policy to the holder and closes the sheet. The row itself is not updated by the tap but by
 * the holder's signal.
 */
#include "screens/settings/policy_tile.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/bottom_sheet.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/list_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The rows of the sheet, in this order. A new policy needs an entry here and a case in labelFor().
const QList<LockPolicy> kPolicies{LockPolicy::immediate, LockPolicy::after1m, LockPolicy::after5m,
                                  LockPolicy::after15m, LockPolicy::onStartupOnly};
// The width of a row's leading check mark and its gap.
constexpr int kCheckRoom = 34;
} // namespace

// `lock` is kept by reference and must outlive the tile.
PolicyTile::PolicyTile(LockProvider &lock, QWidget *parent)
    : QWidget(parent)
    , m_lock(lock)
    , m_tile(new ListTile(QString(), QString(), QStringLiteral("timer")))
    , m_value(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_chevron(new IconLabel(QStringLiteral("chevron_right"), 20, Inks::muted))
{
    setObjectName(QStringLiteral("security-policy"));
    const Theme &theme = Theme::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tile);
    // setTrailing() takes a single widget, so the value and the chevron share a container.
    auto *trailing = new QWidget;
    auto *row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme.spacing.xs);
    m_value->setObjectName(QStringLiteral("security-policy-value"));
    row->addWidget(m_value);
    row->addWidget(m_chevron);
    m_tile->setTrailing(trailing);
    m_tile->setClickable(true);
    connect(m_tile, &ListTile::clicked, this,
            [this] { startDetached(choose(), QStringLiteral("lock policy")); });
    connect(&m_lock, &LockProvider::changed, this, &PolicyTile::refresh);
    refresh();
}

QString PolicyTile::labelFor(LockPolicy policy)
{
    const auto l10n = AppLocalizations::current();
    // Without a default case, a compiler that checks switches over enums can point out a policy
    // that has no label. The return below answers a value outside the enum with an empty text.
    switch (policy) {
    case LockPolicy::immediate:
        return l10n->lockPolicyImmediate();
    case LockPolicy::after1m:
        return l10n->lockPolicy1m();
    case LockPolicy::after5m:
        return l10n->lockPolicy5m();
    case LockPolicy::after15m:
        return l10n->lockPolicy15m();
    case LockPolicy::onStartupOnly:
        return l10n->lockPolicyStartup();
    }
    return {};
}

void PolicyTile::refresh()
{
    m_tile->setTitle(AppLocalizations::current()->lockPolicy());
    m_value->setText(labelFor(m_lock.policy()));
    // The tile is the Tab stop: it says the choice too.
    m_tile->setAccessibleDescription(m_value->text());
}

void PolicyTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

QCoro::Task<void> PolicyTile::choose()
{
    const Theme &theme = Theme::current();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("security-policy-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, theme.spacing.sm, 0, theme.spacing.lg);
    column->setSpacing(0);
    auto *heading = new Label(AppLocalizations::current()->lockPolicy(), Label::Style::titleLarge);
    heading->setContentsMargins(theme.spacing.xl, 0, theme.spacing.xl, theme.spacing.sm);
    column->addWidget(heading);
    for (LockPolicy policy : kPolicies) {
        // Compared with the holder's policy while the sheet is being built, so the check mark
        // stays where it is if the policy changes with the sheet open.
        const bool selected = policy == m_lock.policy();
        auto *row = new ListTile(labelFor(policy), QString(),
                                 selected ? QStringLiteral("check") : QString());
        row->setObjectName(QStringLiteral("security-policy-") + LockPolicyExt::key(policy));
        row->setClickable(true);
        // The unchecked rows have no icon, so a margin stands in for it on the side where a row
        // begins: right in a right-to-left layout, left otherwise.
        if (selected)
            row->titleLabel()->setTone(Label::Tone::primary);
        else if (layoutDirection() == Qt::RightToLeft)
            // Keeps the labels of every row in line with the checked one's.
            row->setContentsMargins(0, 0, kCheckRoom, 0);
        else
            row->setContentsMargins(kCheckRoom, 0, 0, 0);
        // The handler captures the holder and not `this`, so a click does not depend on the tile.
        // With `content` as context, the connection ends when the sheet's content is destroyed.
        LockProvider *lock = &m_lock;
        connect(row, &ListTile::clicked, content, [content, lock, policy] {
            // The sheet closes without waiting for the policy to be stored.
            startDetached(lock->setPolicy(policy), QStringLiteral("lock policy"));
            if (BottomSheet *sheet = BottomSheet::of(content))
                sheet->close(QVariant::fromValue(int(policy)));
        });
        column->addWidget(row);
    }
    // The rows have dealt with the choice by the time the sheet closes, so the answer is ignored.
    // Nothing touches the tile after the wait, which is why no QPointer guards it here, unlike in
    // the DNS picker.
    auto opened = BottomSheet::open(this, content);
    co_await std::move(opened);
}
