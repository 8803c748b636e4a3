#pragma once

#include <QWidget>

#include <memory>

class AccountConfigBinderState;
class AppScope;

// Keeps the account's configuration flowing into the tunnel holder while the signed-in screens
// are shown: owns the binder's logic for as long as it shows its child, and shows the child
// unchanged.
class AccountConfigBinder final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountConfigBinder)

public:
    AccountConfigBinder(AppScope &scope, QWidget *child, QWidget *parent = nullptr);
    ~AccountConfigBinder() override;

    QWidget *child() const { return m_child; }
    // The child, when it is built after the binder, inside it.
    void setChild(QWidget *child);
    AccountConfigBinderState &state() const { return *m_state; }

private:
    QWidget *m_child = nullptr;
    std::unique_ptr<AccountConfigBinderState> m_state;
};
