#pragma once

#include <QCoroTask>
#include <QWidget>

class AppScope;
class FilledButton;
class TextButton;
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

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void unlock();
    QCoro::Task<void> attemptUnlock(QString pin);

    AppScope &m_scope;
    Label *m_title = nullptr;
    TextField *m_pin = nullptr;
    Label *m_error = nullptr;
    FilledButton *m_retry = nullptr;
    TextButton *m_forgot = nullptr;
    bool m_wrongPin = false;
};
