#pragma once

#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <optional>

class AccountProvider;
class AccountRow;
class AppScope;

// The last card of the account tab: sync the configuration now, lock the client (while a PIN is
// set), sign out and delete the account. Sign-out and deletion ask first; each action shows its
// progress and ignores a second start while it runs. A sign-out never starts while the account
// is being deleted, nor a deletion while signing out: the two tear-downs must not overlap.
class AccountActionsCard final : public QWidget
{
    Q_OBJECT

public:
    explicit AccountActionsCard(AppScope &scope, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(AccountActionsCard)

    AccountProvider &account() const;
    bool syncing() const { return m_syncing; }
    bool signingOut() const { return m_signingOut; }
    bool deleting() const { return m_deleting; }

    AccountRow *syncRow() const { return m_sync; }
    AccountRow *lockRow() const { return m_lock; }
    AccountRow *signOutRow() const { return m_signOut; }
    AccountRow *deleteRow() const { return m_delete; }

    QCoro::Task<void> _onSyncNow();
    QCoro::Task<void> _onSignOut();
    QCoro::Task<void> _onDeleteAccount();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void retranslate();
    void snack(const QString &text, std::optional<std::chrono::milliseconds> duration);
    void leaveToFirstScreen();

    AppScope &m_scope;
    AccountRow *m_sync = nullptr;
    QWidget *m_lockDivider = nullptr;
    AccountRow *m_lock = nullptr;
    AccountRow *m_signOut = nullptr;
    AccountRow *m_delete = nullptr;
    bool m_syncing = false;
    bool m_signingOut = false;
    bool m_deleting = false;
};
