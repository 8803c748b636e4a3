#pragma once

#include "screens/signin/sign_in_context.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>

class Card;
class ErrorBanner;
class LabeledField;
class LoginHero;
class MethodCell;
class MethodRow;
class OrDivider;
class PrimaryButton;
class QStackedWidget;
class ReferralCodeField;
class SegmentedButton;

// What a person without a session sees: sign in by e-mail and password, sign up, and the way
// to every other sign-in. It never leaves by itself: a stored session makes the shell replace it.
class LoginScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit LoginScreen(SignInContext context, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(LoginScreen)

    // The built-in alternative control-plane fronts (the build setting's comma-separated list),
    // which the shell hands to the account holder.
    static QStringList serverFrontsList();

    int currentTab() const;
    void setCurrentTab(int index);
    LoginHero *hero() const { return m_hero; }
    // The sign-up form's invite field; the form is built once the first frame is drawn, or
    // when its tab is chosen.
    ReferralCodeField *referralField()
    {
        ensureSignUpForm();
        return m_referral;
    }

    // The three actions.
    QCoro::Task<void> submit();
    QCoro::Task<void> submitSignup();
    QCoro::Task<void> signInByScanningQr();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The Menu key (or Shift+F10) opens the server-address dialog, as a long press on the logo.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Every text of the screen, from the catalogue of the language shown.
    void retranslate();
    QWidget *buildSignInForm();
    QWidget *buildSignUpForm();
    // The sign-up form's texts, once it is built.
    void retranslateSignUp();
    // Builds the sign-up form now if it has not been built yet.
    void ensureSignUpForm();
    void refresh();
    void openPage(const std::function<QWidget *(QWidget *stack)> &page);
    std::optional<QString> emailProblem(const QString &text) const;

    SignInContext m_context;
    LoginHero *m_hero;
    Card *m_card;
    SegmentedButton *m_tabs;
    QStackedWidget *m_forms;
    LabeledField *m_loginEmail;
    LabeledField *m_loginPassword;
    ErrorBanner *m_loginError;
    PrimaryButton *m_loginSubmit;
    OrDivider *m_loginDivider;
    QList<MethodRow *> m_signInRows;
    // The sign-up form, hidden behind its tab: none until built.
    bool m_signUpQueued = false;
    LabeledField *m_signupEmail = nullptr;
    LabeledField *m_signupPassword = nullptr;
    ReferralCodeField *m_referral = nullptr;
    ErrorBanner *m_signupError = nullptr;
    PrimaryButton *m_signupSubmit = nullptr;
    OrDivider *m_signupDivider = nullptr;
    MethodRow *m_signUpRow = nullptr;
};
