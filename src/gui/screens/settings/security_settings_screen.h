#pragma once

#include <QCoroTask>
#include <QWidget>

class AppBar;
class Card;
class Label;
class ListTile;
class LockProvider;
class StagedBuild;
class Switch;

// The app-lock settings page: the lock on or off (a PIN), the PIN change, biometric unlock, the
// re-lock policy and the biometric confirmation before connecting. Everything lives in the lock
// holder; the page rebuilds on its changes.
class SecuritySettingsScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit SecuritySettingsScreen(LockProvider &lock, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(SecuritySettingsScreen)

    QCoro::Task<void> setupPin();
    QCoro::Task<void> changePin();
    QCoro::Task<void> disableLock();

    Switch *lockSwitch() const { return m_switch; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // The PIN's rows, built once: at once when a PIN is set, else behind the first frame.
    void buildPinRows();
    void retranslate();
    void refresh();
    // Opens the PIN set-up page and stores what it returns; true when a PIN was stored.
    QCoro::Task<bool> choosePin();
    void showSnack(const QString &text);

    LockProvider &m_lock;
    AppBar *m_appBar;
    ListTile *m_lockTile = nullptr;
    ListTile *m_changeTile = nullptr;
    Switch *m_switch = nullptr;
    QWidget *m_pinRows = nullptr;
    Label *m_warning = nullptr;
    Card *m_connectCard = nullptr;
    StagedBuild *m_build = nullptr;
};
