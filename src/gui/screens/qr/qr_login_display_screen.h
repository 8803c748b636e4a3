#pragma once

#include "screens/qr/qr_login_display_screen_state.h"
#include "screens/signin/sign_in_page.h"

class AccountProvider;
class Label;
class ProgressIndicator;
class QrCodeCard;
class QrCountdownRow;
class QrStatusView;
class StagedBuild;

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
    QrCodeCard *codeCard();

protected:
    void retranslate() override;

private:
    void refresh();
    // The code with its texts, and the status view: not in the first frame (the request is
    // still on its way), so built on a later turn, or at once when needed first.
    void buildRest();
    void ensureRest();

    QrLoginDisplayScreenState *m_state;
    Label *m_explain = nullptr;
    Label *m_hint = nullptr;
    ProgressIndicator *m_progress;
    QWidget *m_waiting = nullptr;
    QrCodeCard *m_code = nullptr;
    QrCountdownRow *m_countdown = nullptr;
    QrStatusView *m_status = nullptr;
    StagedBuild *m_rest = nullptr;
};
