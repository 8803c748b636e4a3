#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AccountProvider;
class Label;
class ProgressIndicator;
class SnackBarHost;
class TextButton;
class TextField;

// The content of the "Enter promo code" dialog: the code field with its error under it, and
// Cancel and Apply. A redeemed code closes the dialog and reports the days it added; a refused
// one stays in the dialog with the code as typed and the refusal in words.
class PromoDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PromoDialog)

public:
    PromoDialog(AccountProvider &account, SnackBarHost *messages, QWidget *parent = nullptr);

    // Opens the dialog over `parent`'s window; completes when it has closed.
    static QCoro::Task<void> ask(QWidget *parent, AccountProvider &account);

    TextField *codeField() const { return m_code; }
    Label *errorLabel() const { return m_error; }
    TextButton *applyButton() const { return m_apply; }
    TextButton *cancelButton() const { return m_cancel; }
    bool busy() const { return m_busy; }

    QCoro::Task<void> _apply();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void setBusy(bool busy);
    void setError(const QString &error);

    QPointer<AccountProvider> m_account;
    QPointer<SnackBarHost> m_messages;
    TextField *m_code;
    Label *m_error;
    TextButton *m_cancel;
    TextButton *m_apply;
    ProgressIndicator *m_progress;
    bool m_busy = false;
};
