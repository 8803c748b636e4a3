#pragma once

#include "screens/qr/qr_link_device_screen_state.h"
#include "screens/signin/sign_in_page.h"

class AccountProvider;
class Label;
class ProgressIndicator;
class QrCodeCard;
class QrCountdownRow;
class QrStatusView;

// The page on a signed-in device that lets a new device sign in: a device hand-off as a QR code
// with its countdown and a warning that whoever scans it signs in.
class QrLinkDeviceScreen final : public SignInPage
{
    Q_OBJECT

public:
    explicit QrLinkDeviceScreen(AccountProvider &account, const Clock *clock = nullptr,
                                QrScreenTimings timings = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(QrLinkDeviceScreen)

    QrLinkDeviceScreenState *state() const { return m_state; }
    QrCodeCard *codeCard() const { return m_code; }

protected:
    void retranslate() override;

private:
    void refresh();

    QrLinkDeviceScreenState *m_state;
    Label *m_explain;
    Label *m_warning;
    ProgressIndicator *m_progress;
    QWidget *m_ready;
    QrCodeCard *m_code;
    QrCountdownRow *m_countdown;
    QrStatusView *m_status;
};
