#pragma once

#include "screens/signin/sign_in_page.h"

#include <QCoroTask>

class AccountProvider;
class FilledButton;
class Label;
class LockProvider;
class ProgressIndicator;
class TextButton;

// The page on a signed-in device that approves another device's sign-in request after the
// owner confirmed locally. It closes with true when the control plane accepted the approval,
// false when it failed or on Cancel, and no result by the back action. The nonce is not shown.
class QrApproveConfirmScreen final : public SignInPage
{
    Q_OBJECT

public:
    QrApproveConfirmScreen(AccountProvider &account, LockProvider &lock, QString nonce,
                           QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(QrApproveConfirmScreen)

    const QString &nonce() const { return m_nonce; }
    bool isBusy() const { return m_busy; }

    // The approving device's label sent with the approval.
    static QString _approverDeviceLabel() { return QStringLiteral("Windows (via QR)"); }

protected:
    void retranslate() override;

private:
    QCoro::Task<void> _approve();
    void setBusy(bool busy);

    AccountProvider &m_account;
    LockProvider &m_lock;
    QString m_nonce;
    Label *m_title;
    Label *m_body;
    Label *m_hint;
    FilledButton *m_confirm;
    ProgressIndicator *m_spinner;
    TextButton *m_cancel;
    bool m_busy = false;
};
