#pragma once

#include "support/support_ticket_summary.h"

#include <QWidget>

class Label;
class StatusChip;

// The head of a ticket's conversation: "#", the number, " — " and the subject in bold, the status
// chip under it, then a divider.
class ThreadHeader final : public QWidget
{
    Q_OBJECT

public:
    explicit ThreadHeader(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ThreadHeader)

    void setTicket(const SupportTicketSummary &ticket);
    static QString titleFor(const SupportTicketSummary &ticket);

    Label *titleLabel() const { return m_title; }
    StatusChip *chip() const { return m_chip; }

private:
    Label *m_title;
    StatusChip *m_chip;
};
