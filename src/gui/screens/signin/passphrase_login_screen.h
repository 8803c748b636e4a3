#pragma once

#include "screens/signin/sign_in_context.h"
#include "screens/signin/sign_in_page.h"

#include <QCoroTask>

class Label;
class LabeledField;
class PrimaryButton;

// Sign-in to an anonymous account with its account number and passphrase. Closes itself once
// signed in.
class PassphraseLoginScreen final : public SignInPage
{
    Q_OBJECT

public:
    explicit PassphraseLoginScreen(SignInContext context, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PassphraseLoginScreen)

    QCoro::Task<void> submit();

protected:
    void retranslate() override;

private:
    void refresh();

    SignInContext m_context;
    Label *m_intro;
    LabeledField *m_number;
    LabeledField *m_passphrase;
    Label *m_error;
    PrimaryButton *m_signIn;
};
