#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class AccountProvider;
class AppLocalizations;
class ButtonBusyMark;
class CardHeading;
class FilledButton;
class Label;
class TextField;

// Applies a friend's invite code before the first payment: the code field, which takes only
// A–Z, a–z, 0–9, "_" and "-", the refusal under it and "Apply code". Once applied, the card
// says so instead, and stays so while the page reloads.
class InviteCodeCard final : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<void>()>;

    InviteCodeCard(AccountProvider &account, Action applied, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(InviteCodeCard)

    // The words for a refusal code of the control plane; unknown ones get the generic message.
    static QString _errLabel(const QString &code, const AppLocalizations &texts);

    TextField *codeField() const { return m_code; }
    Label *errorLabel() const { return m_error; }
    FilledButton *applyButton() const { return m_apply; }
    QWidget *appliedRow() const { return m_applied; }
    bool busy() const { return m_busy; }
    bool applied() const { return m_isApplied; }

    QCoro::Task<void> _apply();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void setBusy(bool busy);
    void setRefusal(bool refused, const QString &code = {});

    QPointer<AccountProvider> m_account;
    Action m_appliedAction;
    CardHeading *m_heading;
    Label *m_subtitle;
    QWidget *m_applied;
    Label *m_appliedText;
    QWidget *m_form;
    TextField *m_code;
    Label *m_error;
    FilledButton *m_apply;
    ButtonBusyMark *m_busyMark;
    bool m_busy = false;
    bool m_isApplied = false;
    bool m_refused = false;
    QString m_refusal;
};
