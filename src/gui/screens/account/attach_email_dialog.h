#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LabeledField;

// What the e-mail form gives: the address without surrounding white space and the password
// exactly as typed.
struct EmailFormResult
{
    QString email;
    QString password;
};

// The form that links an e-mail address with a password: both fields are checked only when the
// user submits (Link, or Enter in the password).
class AttachEmailDialog final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minPasswordLength = 8;

    // The form in a dialog over `parent`; nothing when it was cancelled or closed.
    static QCoro::Task<std::optional<EmailFormResult>> ask(QWidget *parent);

    // Any text with an "@" passes; the password counts UTF-16 code units, spaces included.
    static bool emailValid(const QString &email);
    static bool passwordValid(const QString &password);

    explicit AttachEmailDialog(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(AttachEmailDialog)

    LabeledField *emailField() const { return m_email; }
    LabeledField *passwordField() const { return m_password; }
    // Shows each field's message; true when both pass.
    bool validate();
    EmailFormResult result() const;

private:
    LabeledField *m_email;
    std::function<void(EmailFormResult)> m_accepted;
    LabeledField *m_password;
};
