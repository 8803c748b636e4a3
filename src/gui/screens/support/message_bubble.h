#pragma once

#include "support/support_ticket_message.h"

#include <QDateTime>
#include <QWidget>

class Label;

// One message of a ticket's conversation: a box with rounded corners holding who wrote it, the
// text and how long ago. The user's own messages sit at the end of the reading direction on the
// primary container colour; support's and the system's at the start, on the secondary container
// and a neutral surface. At most 82 % of the window wide.
class MessageBubble final : public QWidget
{
    Q_OBJECT

public:
    enum class Side
    {
        user,
        support,
        system
    };

    explicit MessageBubble(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(MessageBubble)

    void setMessage(const SupportTicketMessage &message, const QDateTime &now);
    const SupportTicketMessage &message() const { return m_message; }
    Side side() const { return m_side; }
    static Side sideOf(const SupportTicketMessage &message);

    Label *authorLabel() const { return m_author; }
    Label *bodyLabel() const { return m_body; }
    Label *timeLabel() const { return m_time; }
    QWidget *box() const { return m_box; }

    static constexpr qreal widthShare = 0.82;

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void restyle();
    void fitWidth();
    // The box's width in a row `width` wide: its text's natural width, at most the share of the
    // window.
    int boxWidth(int width) const;

    SupportTicketMessage m_message;
    QDateTime m_now;
    Side m_side = Side::support;
    QWidget *m_box;
    Label *m_author;
    Label *m_body;
    Label *m_time;
};
