#pragma once

#include "controlplane/records/payment_record.h"
#include "widgets/ink.h"
#include "widgets/label.h"

#include <QWidget>

class IconLabel;

// One payment: a status icon, the amount with its currency, the provider and the day under it,
// and the status at the end in the icon's colour.
class PaymentRow final : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        QString icon;
        Ink ink;
        Label::Tone tone;
    };

    explicit PaymentRow(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PaymentRow)

    void setPayment(const PaymentRecord &payment);
    const PaymentRecord &payment() const { return m_payment; }

    // Cents as a whole amount with exactly two decimals, a space and the currency in capitals:
    // 1999 and "usd" read "19.99 USD".
    static QString amountText(qint64 cents, const QString &currency);
    // The local date as yyyy-MM-dd.
    static QString _formatDate(const QDateTime &time);
    // succeeded, refunded, failed, anything else.
    static Look lookOf(const QString &status);

    Label *amountLabel() const { return m_amount; }
    Label *detailLabel() const { return m_detail; }
    Label *statusLabel() const { return m_status; }
    IconLabel *statusIcon() const { return m_icon; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void alignTexts();

    PaymentRecord m_payment;
    IconLabel *m_icon;
    Label *m_amount;
    Label *m_detail;
    Label *m_status;
};
