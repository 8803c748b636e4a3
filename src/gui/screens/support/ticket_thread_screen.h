#pragma once

#include "support/support_ticket_thread.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class AppBar;
class AppScope;
class CenteredState;
class ClosedBanner;
class Composer;
class IconButton;
class Label;
class MessageBubble;
class ProgressIndicator;
class PullToRefresh;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ThreadHeader;

// One ticket's conversation: its header, the messages in the order served, and under them the
// reply bar while the ticket is not closed, else the closed notice. Pulling the conversation down
// (or Refresh) loads it again.
class TicketThreadScreen final : public QWidget
{
    Q_OBJECT

public:
    enum class Phase
    {
        loading,
        failed,
        shown
    };

    TicketThreadScreen(AppScope &scope, QString ticketId, QWidget *parent = nullptr);
    ~TicketThreadScreen() override;
    Q_DISABLE_COPY_MOVE(TicketThreadScreen)

    const QString &ticketId() const { return m_ticketId; }
    Phase phase() const { return m_phase; }
    bool sending() const { return m_sending; }
    const std::optional<SupportTicketThread> &thread() const { return m_thread; }
    const QList<MessageBubble *> &bubbles() const { return m_bubbles; }
    ThreadHeader *header() const { return m_header; }
    Composer *composer() const { return m_composer; }
    ClosedBanner *closedBanner() const { return m_closed; }
    CenteredState *centeredState() const { return m_state; }
    PullToRefresh *pull() const { return m_pull; }

    // Begins a load of the thread; true when it was shown. A load overtaken by a newer one shows
    // nothing and answers true: the newer one reports for itself.
    QCoro::Task<bool> _load();
    // The pull gesture and the step after a reply: shows the loading state and loads again.
    QCoro::Task<bool> _reload();
    // Sends the field's text as a reply, then reloads.
    QCoro::Task<void> _send();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refresh();
    void showThread();
    void notify(const QString &text);

    AppScope &m_scope;
    QString m_ticketId;
    AppBar *m_appBar;
    IconButton *m_reload;
    QStackedWidget *m_body;
    ProgressIndicator *m_progress;
    QScrollArea *m_failedScroll;
    CenteredState *m_state;
    QWidget *m_conversationPage;
    QScrollArea *m_scroll;
    PullToRefresh *m_pull;
    PullToRefresh *m_failedPull;
    ThreadHeader *m_header = nullptr;
    Label *m_empty = nullptr;
    QVBoxLayout *m_messages;
    QList<MessageBubble *> m_bubbles;
    Composer *m_composer = nullptr;
    ClosedBanner *m_closed = nullptr;
    std::optional<SupportTicketThread> m_thread;
    Phase m_phase = Phase::loading;
    quint64 m_generation = 0;
    bool m_sending = false;
};
