#pragma once

#include "support/support_ticket_summary.h"

#include <QAbstractButton>
#include <QDateTime>

class Label;
class StatusChip;

// One ticket of the list as a card: the number in a round badge, the subject (or "#" and the
// number) on at most two lines, its status chip under it and how long ago it changed at the end.
// A click, Enter or Space opens it.
class TicketRow final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TicketRow(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TicketRow)

    // Shows `ticket`, its time of change relative to `now`.
    void setTicket(const SupportTicketSummary &ticket, const QDateTime &now);
    const SupportTicketSummary &ticket() const { return m_ticket; }

    Label *titleLabel() const { return m_title; }
    Label *timeLabel() const { return m_time; }
    StatusChip *chip() const { return m_chip; }

    // The subject, or "#" and the number when it is empty.
    static QString titleFor(const SupportTicketSummary &ticket);
    // `text` cut to `lines` lines of `width` pixels, the last one ending in an ellipsis.
    static QString elideToLines(const QString &text, const QFont &font, int width, int lines);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void retranslate();
    void fitTitle();

    SupportTicketSummary m_ticket;
    QDateTime m_now;
    Label *m_badge;
    Label *m_title;
    StatusChip *m_chip;
    Label *m_time;
    bool m_hover = false;
};
