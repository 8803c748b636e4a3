#pragma once

#include "controlplane/records/passphrase_signup_result.h"
#include "screens/signin/sign_in_context.h"
#include "screens/signin/sign_in_page.h"

#include <QCoroTask>

#include <optional>

class FilledButton;
class Label;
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

private:
    QWidget *buildIntro();
    QWidget *buildCredentials(const PassphraseSignupResult &result);
    QWidget *credentialCard(const QString &label, const QString &value, const QString &objectName);
    QWidget *trialWithheldCard(const TrialVerdict &verdict);
    void refresh();
    void showSnack(const QString &text);

    SignInContext m_context;
    std::optional<PassphraseSignupResult> m_result;
    QStackedWidget *m_views;
    ReferralCodeField *m_referral;
    Label *m_error;
    PrimaryButton *m_generate;
    FilledButton *m_continue = nullptr;
};
