#pragma once

#include "controlplane/records/passphrase_signup_result.h"
#include "screens/signin/sign_in_context.h"
#include "screens/signin/sign_in_page.h"

#include <QCoroTask>

#include <optional>

class ConfirmCheckBox;
class FilledButton;
class IconButton;
class Label;
class OutlinedButton;
class PrimaryButton;
class QCheckBox;
class QStackedWidget;
class ReferralCodeField;

// Creates an anonymous account: the control plane issues an account number and a passphrase,
// shown here once, with ways to copy and save them; Continue only after they are saved.
class PassphraseSignupScreen final : public SignInPage
{
    Q_OBJECT

public:
    explicit PassphraseSignupScreen(SignInContext context, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PassphraseSignupScreen)

    QCoro::Task<void> generate();
    void copyBoth();
    void downloadFile();

    const std::optional<PassphraseSignupResult> &result() const { return m_result; }
    ReferralCodeField *referralField() const { return m_referral; }
    // The text of the file and of "Copy both".
    static QString credentialsText(const PassphraseSignupResult &result);

protected:
    void retranslate() override;
    void changeEvent(QEvent *event) override;

private:
    // One shown credential: its label and its copy button.
    struct Credential
    {
        Label *label = nullptr;
        Label *value = nullptr;
        IconButton *copy = nullptr;
    };

    QWidget *buildIntro();
    QWidget *buildCredentials(const PassphraseSignupResult &result);
    QWidget *credentialCard(const QString &value, const QString &objectName, Credential &parts);
    QWidget *trialWithheldCard();
    void retranslateCredentials();
    void refresh();
    void showSnack(const QString &text);

    SignInContext m_context;
    std::optional<PassphraseSignupResult> m_result;
    QStackedWidget *m_views;
    Label *m_introTitle = nullptr;
    Label *m_introBody = nullptr;
    Label *m_introWarning = nullptr;
    ReferralCodeField *m_referral;
    Label *m_error;
    PrimaryButton *m_generate;
    // The credentials view, once there is a result.
    Label *m_saveHeadline = nullptr;
    Label *m_saveSubtitle = nullptr;
    Label *m_trialTitle = nullptr;
    Label *m_trialBody = nullptr;
    Credential m_number;
    Credential m_passphrase;
    OutlinedButton *m_copyBoth = nullptr;
    OutlinedButton *m_saveFile = nullptr;
    ConfirmCheckBox *m_saved = nullptr;
    FilledButton *m_continue = nullptr;
};
