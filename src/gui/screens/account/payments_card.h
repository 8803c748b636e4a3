#pragma once

#include "controlplane/records/payment_record.h"

#include <QList>
#include <QWidget>

class CardHeading;
class Label;
class PaymentRow;
class QVBoxLayout;

// The latest payments of the account, at most the first 20 as served, or "No payments yet."
class PaymentsCard final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int shownMax = 20;

    explicit PaymentsCard(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PaymentsCard)

    void setPayments(const QList<PaymentRecord> &payments);
    const QList<PaymentRow *> &rows() const { return m_rows; }
    Label *emptyLabel() const { return m_empty; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    CardHeading *m_heading;
    Label *m_empty;
    QVBoxLayout *m_list;
    QList<PaymentRow *> m_rows;
};
