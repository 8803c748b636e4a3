#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class AccountProvider;
class BrandMark;
class Label;

// The sign-in header: the brand mark and the brand's name under it. A long press on the mark
// opens the hidden dialog that changes the control-plane server address.
class LoginHero final : public QWidget
{
    Q_OBJECT

public:
    LoginHero(AccountProvider &account, const QString &brandName, const QString &logoUrl,
              QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(LoginHero)

    BrandMark *mark() const { return m_mark; }
    // Asks for a new server address and applies it; completes when the dialog is closed.
    QCoro::Task<void> showServerDialog();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    AccountProvider &m_account;
    BrandMark *m_mark;
    Label *m_name;
    QString m_brandName;
};
