#pragma once

#include "screens/signin/sign_in_context.h"
#include "screens/signin/sign_in_page.h"

#include <QCoroTask>

class Label;
class LabeledField;
class PrimaryButton;
class QStackedWidget;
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
    void refresh();

    SignInContext m_context;
    bool m_codeSent = false;
    QStackedWidget *m_stages;
    LabeledField *m_email;
    LabeledField *m_code;
    Label *m_emailError;
    Label *m_codeError;
    Label *m_codeIntro;
    Label *m_emailIntro;
    Label *m_sentNotice;
    PrimaryButton *m_send;
    PrimaryButton *m_signIn;
    TextButton *m_resend;
    TextButton *m_changeEmail;
};
