#pragma once

#include "screens/qr/qr_login_display_screen_state.h"
#include "screens/signin/sign_in_page.h"

class AccountProvider;
class Label;
class ProgressIndicator;
class QrCodeCard;
class QrCountdownRow;
class QrStatusView;

// The page on a device that is not signed in: a sign-in request as a QR code for a signed-in
// device to approve, with its countdown. It closes with true once the session was adopted.
class QrLoginDisplayScreen final : public SignInPage
{
    Q_OBJECT

public:
    explicit QrLoginDisplayScreen(AccountProvider &account, QrLoginSeams seams = {},
                                  QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(QrLoginDisplayScreen)

    QrLoginDisplayScreenState *state() const { return m_state; }
    QrCodeCard *codeCard() const { return m_code; }

protected:
    void retranslate() override;

private:
    void refresh();

    QrLoginDisplayScreenState *m_state;
    Label *m_explain;
    Label *m_hint;
    ProgressIndicator *m_progress;
    QWidget *m_waiting;
    QrCodeCard *m_code;
    QrCountdownRow *m_countdown;
    QrStatusView *m_status;
};
