#pragma once

#include <QCoroTask>
#include <QWidget>

class AppScope;
class Label;
class TextField;

// The shell's own plain lock screen, shown until the PIN lock screen is supplied: a PIN field
// that unlocks, and, when the lock could not be read, an error with a way to read again. Both
// offer "Forgot PIN?", which signs out.
class PinLockPlaceholder final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PinLockPlaceholder)

public:
    explicit PinLockPlaceholder(AppScope &scope, QWidget *parent = nullptr);

private:
    void unlock();
    QCoro::Task<void> attemptUnlock(QString pin);

    AppScope &m_scope;
    TextField *m_pin = nullptr;
    Label *m_error = nullptr;
};
