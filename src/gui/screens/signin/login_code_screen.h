#pragma once

#include "screens/signin/sign_in_context.h"
#include "screens/signin/sign_in_page.h"

#include <QCoroTask>

class Label;
class LabeledField;
class PrimaryButton;
class QStackedWidget;
class StagedBuild;
class TextButton;

// Sign-in with a one-time code sent by e-mail, in two stages on one page: the address, then the
// code. Closes itself once signed in.
class LoginCodeScreen final : public SignInPage
{
    Q_OBJECT

public:
    explicit LoginCodeScreen(SignInContext context, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(LoginCodeScreen)

    bool codeSent() const { return m_codeSent; }
    QCoro::Task<void> requestCode();
    QCoro::Task<void> submitCode();
    void changeEmail();

protected:
    void retranslate() override;

private:
    QWidget *buildEmailStage();
    QWidget *buildCodeStage();
    // The code stage's texts, once it is built.
    void retranslateCodeStage();
    // Builds the code stage now if its turn has not come yet.
    void ensureCodeStage();
    void refresh();

    SignInContext m_context;
    bool m_codeSent = false;
    QStackedWidget *m_stages;
    // The code stage, hidden until an address is sent, comes on the turn after the page.
    StagedBuild *m_build = nullptr;
    LabeledField *m_email;
    LabeledField *m_code = nullptr;
    Label *m_emailError;
    Label *m_codeError = nullptr;
    Label *m_codeIntro = nullptr;
    Label *m_emailIntro;
    Label *m_sentNotice = nullptr;
    PrimaryButton *m_send;
    PrimaryButton *m_signIn = nullptr;
    TextButton *m_resend = nullptr;
    TextButton *m_changeEmail = nullptr;
};
