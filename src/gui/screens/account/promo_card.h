#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class AccountProvider;
class ButtonBusyMark;
class CardHeading;
class FilledButton;
class Label;
class TextField;

// Redeems a promo code: the code field, the outcome under it (what the code added, or why it
// was refused) and Apply. A redeemed code runs the card's action (the page's reload) and its
// message stays while the page reloads.
class PromoCard final : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<void>()>;

    PromoCard(AccountProvider &account, Action redeemed, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PromoCard)

    TextField *codeField() const { return m_code; }
    Label *successLabel() const { return m_success; }
    Label *errorLabel() const { return m_error; }
    FilledButton *applyButton() const { return m_apply; }
    bool busy() const { return m_busy; }

    QCoro::Task<void> _apply();

protected:
    void changeEvent(QEvent *event) override;

private:
    // What the card says, kept as a message and its argument so that it follows the language.
    enum class Outcome
    {
        none,
        days,
        generic,
        refused
    };

    void retranslate();
    void setBusy(bool busy);
    void showOutcome(Outcome outcome, qint64 days = 0, const QString &code = {});

    QPointer<AccountProvider> m_account;
    Action m_redeemed;
    CardHeading *m_heading;
    TextField *m_code;
    Label *m_success;
    Label *m_error;
    FilledButton *m_apply;
    ButtonBusyMark *m_busyMark;
    bool m_busy = false;
    Outcome m_outcome = Outcome::none;
    qint64 m_days = 0;
    QString m_refusal; // the refusal's code, "" for a failure without one
};
