/*
 * Builds the four action rows and runs the work behind them. Sync, sign-out and deletion are
 * coroutines that follow one path: set a flag, let refresh() turn the flags into busy and disabled
 * rows, await the work, then clear the flag and refresh again. The card can be destroyed during a
 * wait, so each coroutine tests a guarded pointer to it before touching members again. Sign-out
 * and deletion also check each other's flag, before and after their dialogs. Locking is a plain
 * call to the lock provider.
 */
#include "screens/account/account_actions_card.h"

#include "account/perform_sign_out.h"
#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "screens/account/account_row.h"
#include "system/client_log.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/card.h"
#include "widgets/dialogs.h"
#include "widgets/divider.h"
#include "widgets/keyboard_focus.h"
#include "widgets/kit_dialog.h"
#include "widgets/navigator.h"
#include "widgets/onboarding_anchor.h"
#include "widgets/onboarding_anchors.h"
#include "widgets/snack_bar_host.h"

#include <QCoroTimer>
#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {
constexpr auto kSyncedShown = 2s;
constexpr auto kSyncFailedShown = 3s;
} // namespace

AccountActionsCard::AccountActionsCard(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("account_actions_card"));
    const Spacing &s = Theme::current().spacing;
    // The card is placed before its rows, and each row is built in it, so that they are styled
    // once.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card(this);
    outer->addWidget(card);
    // The rows bring their own side margins, so the card adds space only above and below them.
    card->body()->setContentsMargins(0, s.xs, 0, s.xs);
    card->body()->setSpacing(0);
    m_sync = new AccountRow(QStringLiteral("sync"), Inks::muted, card);
    card->body()->addWidget(m_sync);
    m_lockDivider = new Divider(Qt::Horizontal, card);
    card->body()->addWidget(m_lockDivider);
    m_lock = new AccountRow(QStringLiteral("lock"), Inks::muted, card);
    card->body()->addWidget(m_lock);
    card->body()->addWidget(new Divider(Qt::Horizontal, card));
    m_signOut = new AccountRow(QStringLiteral("logout"), Inks::error, card);
    card->body()->addWidget(m_signOut);
    card->body()->addWidget(new Divider(Qt::Horizontal, card));
    // The delete row is a marked element of the screen under a fixed key.
    m_delete = new AccountRow(QStringLiteral("delete_forever"), Inks::error);
    card->body()->addWidget(new OnboardingAnchor(QStringLiteral("account-delete"), m_delete, card));
    m_sync->setObjectName(QStringLiteral("account_sync"));
    m_lock->setObjectName(QStringLiteral("account_lock_now"));
    m_signOut->setObjectName(QStringLiteral("account_sign_out"));
    m_delete->setObjectName(QStringLiteral("account_delete"));
    m_signOut->setTitleTone(Label::Tone::error);
    m_delete->setTitleTone(Label::Tone::error);
    // Being clickable is what gives a row its tab stop, so it is set before the focus order is
    // laid down.
    for (AccountRow *row : {m_sync, m_lock, m_signOut, m_delete})
        row->setClickable(true);
    orderFocus({m_sync, m_lock, m_signOut, m_delete});

    connect(m_sync, &AccountRow::clicked, this,
            [this] { startDetached(_onSyncNow(), QStringLiteral("[account] sync now")); });
    connect(m_lock, &AccountRow::clicked, this, [this] { m_scope.lock().lockNow(); });
    connect(m_signOut, &AccountRow::clicked, this,
            [this] { startDetached(_onSignOut(), QStringLiteral("[account] sign out")); });
    connect(m_delete, &AccountRow::clicked, this,
            [this] { startDetached(_onDeleteAccount(), QStringLiteral("[account] delete")); });
    // Setting or removing the PIN while the card is open reaches the lock row through this signal.
    connect(&m_scope.lock(), &LockProvider::changed, this, &AccountActionsCard::refresh);
    retranslate();
    refresh();
}

AccountProvider &AccountActionsCard::account() const
{
    return m_scope.account();
}

// Derives the state of the rows from the three flags and the lock provider. It must run after each
// change of a flag, as nothing else updates the rows.
void AccountActionsCard::refresh()
{
    const LockProvider &lock = m_scope.lock();
    // Until the lock state is loaded the row stays hidden, as if no PIN were set. Its divider goes
    // with it, or two dividers would meet.
    const bool lockable = lock.loaded() && lock.hasPin();
    m_lockDivider->setVisible(lockable);
    m_lock->setVisible(lockable);
    m_sync->setBusy(m_syncing);
    m_sync->setEnabled(!m_syncing);
    m_signOut->setBusy(m_signingOut);
    // Either tear-down disables both rows, but only its own row shows progress: while signing out,
    // the delete row is disabled and not busy. Sync is independent of both.
    m_signOut->setEnabled(!m_signingOut && !m_deleting);
    m_delete->setBusy(m_deleting);
    m_delete->setEnabled(!m_deleting && !m_signingOut);
    retranslate();
}

void AccountActionsCard::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    // This title depends on a flag as well as on the language, which is why refresh() ends with a
    // call to this method.
    m_sync->setTitle(m_syncing ? texts->syncing() : texts->syncNow());
    m_lock->setTitle(texts->lockNow());
    m_lock->setSubtitle(texts->lockNowDesc());
    m_signOut->setTitle(texts->signOut());
    m_delete->setTitle(texts->deleteAccount());
    m_delete->setSubtitle(texts->deleteAccountDesc());
}

void AccountActionsCard::snack(const QString &text,
                               std::optional<std::chrono::milliseconds> duration)
{
    // Without a host above the card the message is dropped.
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->showMessage(text, duration);
}

// Popping the navigator can take this card down with its screen, so a caller must test that it
// still exists before using members.
void AccountActionsCard::leaveToFirstScreen()
{
    // The first-screen gate finds no session and shows the sign-in screen.
    if (Navigator *navigator = Navigator::of(this))
        navigator->popToRoot();
}

QCoro::Task<void> AccountActionsCard::_onSyncNow()
{
    // The disabled row stops clicks; this check also covers a direct call of this public method.
    if (m_syncing)
        co_return;
    m_syncing = true;
    refresh();
    // Lives in the coroutine's frame, not in the card, and turns null when the card is destroyed.
    // It can therefore still be read after the wait, when `this` may dangle.
    QPointer<AccountActionsCard> self(this);
    std::optional<RefreshReport> report;
    try {
        auto refreshing = m_scope.account().refreshConfig();
        report = co_await std::move(refreshing);
    } catch (...) {
        // An exception leaves no report, which counts below as a failed sync.
        report.reset();
    }
    if (!self)
        co_return;
    // Fetched after the wait, so the message is in the language current by then.
    const auto texts = AppLocalizations::current();
    // The outcomes noPlan and empty count as success too; any other outcome gives the failure
    // message.
    const bool synced = report && (report->outcome == RefreshOutcome::updated ||
                                   report->outcome == RefreshOutcome::noPlan ||
                                   report->outcome == RefreshOutcome::empty);
    if (synced)
        snack(texts->syncedJustNow(), kSyncedShown);
    else
        snack(texts->syncFailed(), kSyncFailedShown);
    m_syncing = false;
    refresh();
}

QCoro::Task<void> AccountActionsCard::_onSignOut()
{
    if (m_signingOut || m_deleting)
        co_return;
    QPointer<AccountActionsCard> self(this);
    const auto texts = AppLocalizations::current();
    auto asking = confirmDialog(this, {texts->signOutConfirmTitle(), texts->signOutConfirmBody(),
                                       texts->signOut(), texts->cancel(), false});
    const bool yes = co_await std::move(asking);
    // A deletion begun while the dialog was open owns the tear-down.
    if (!yes || !self || self->m_signingOut || self->m_deleting)
        co_return;
    // Nothing is awaited between the check above and this line, so no other coroutine of the card
    // can start a tear-down in between. The flag is up before the short sleep for the same reason.
    m_signingOut = true;
    refresh();
    // The dialog goes away in a frame of its own; the tear-down and the sign-in screen follow.
    co_await QCoro::sleepFor(0ms);
    if (!self)
        co_return;
    bool done = true;
    try {
        auto signingOut = performSignOut(m_scope.account(), m_scope.tunnel());
        co_await std::move(signingOut);
    } catch (...) {
        // The local tear-down has run whatever the logout said; the failure goes to the log.
        done = false;
        clientLog(QStringLiteral("[account] sign-out failed: ") +
                  describeException(std::current_exception()));
    }
    if (!self)
        co_return;
    if (done)
        leaveToFirstScreen();
    // The check is repeated because leaving may have destroyed the card.
    if (!self)
        co_return;
    m_signingOut = false;
    refresh();
}

QCoro::Task<void> AccountActionsCard::_onDeleteAccount()
{
    if (m_deleting || m_signingOut)
        co_return;
    QPointer<AccountActionsCard> self(this);
    const auto texts = AppLocalizations::current();
    // Enter takes the safe way out; only the confirm button deletes.
    const QList<DialogAction> actions{
        {texts->cancel(),
         false,
         DialogAction::Kind::text,
         QStringLiteral("dialog_cancel"),
         true,
         {}},
        {texts->deleteConfirm(),
         true,
         DialogAction::Kind::filledError,
         QStringLiteral("account_delete_confirm"),
         false,
         {}},
    };
    auto asking = KitDialog::ask(this, texts->deleteAccountConfirmTitle(),
                                 texts->deleteAccountConfirmBody(), actions);
    // Only an answer that converts to true goes on to delete; any other ends the coroutine with
    // nothing changed.
    const bool yes = (co_await std::move(asking)).toBool();
    // No flag is raised while the dialog is open, so a sign-out confirmed in the meantime is
    // noticed only here.
    if (!yes || !self || self->m_deleting || self->m_signingOut)
        co_return;
    m_deleting = true;
    refresh();
    bool deleted = true;
    try {
        auto deleting = performAccountDeletion(m_scope.account(), m_scope.tunnel());
        co_await std::move(deleting);
    } catch (...) {
        deleted = false;
    }
    if (!self)
        co_return;
    // Success leaves the screen. After a failure the card stays, says so, and its rows are enabled
    // again below, so the user can retry.
    if (deleted) {
        leaveToFirstScreen();
    } else {
        snack(texts->deleteAccountFailed(), std::nullopt);
    }
    if (!self)
        co_return;
    m_deleting = false;
    refresh();
}

void AccountActionsCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new language changes only the texts; busy and enabled states stay as they are.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
