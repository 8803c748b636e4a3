#pragma once

#include <QCoroTask>
#include <QWidget>

class Label;
class LockProvider;
class TextField;

// The dialog that asks for the app-lock PIN: true once a correct PIN was entered, false when the
// user cancelled. A wrong PIN empties the field and may be tried again.
class PinPromptDialog final : public QWidget
{
    Q_OBJECT

public:
    static QCoro::Task<bool> show(QWidget *context, LockProvider &lock);

    Q_DISABLE_COPY_MOVE(PinPromptDialog)

    TextField *field() const { return m_field; }
    bool isBusy() const { return m_busy; }

private:
    explicit PinPromptDialog(LockProvider &lock);
    // Next, or Enter: checks the format, then the PIN.
    bool onNext();
    QCoro::Task<void> check(QString pin);
    void setBusy(bool busy);
    void setError(const QString &error);

    LockProvider &m_lock;
    TextField *m_field;
    Label *m_error;
    bool m_busy = false;
};
