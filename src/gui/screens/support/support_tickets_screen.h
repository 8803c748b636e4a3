#pragma once

#include "support/support_ticket_summary.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class AppBar;
class AppScope;
class CenteredState;
class IconButton;
class ProgressIndicator;
class PullToRefresh;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TicketRow;

// The user's own support tickets, newest as served first, each with its status and how long ago
// it changed. Pulling the list down (or Refresh) loads it again; a ticket opens its conversation,
// and coming back from it reloads the list.
class SupportTicketsScreen final : public QWidget
{
    Q_OBJECT

public:
    enum class Phase
    {
        loading,
        failed,
        shown
    };

    explicit SupportTicketsScreen(AppScope &scope, QWidget *parent = nullptr);
    ~SupportTicketsScreen() override;
    Q_DISABLE_COPY_MOVE(SupportTicketsScreen)

    Phase phase() const { return m_phase; }
    const QList<TicketRow *> &rows() const { return m_rows; }
    CenteredState *centeredState() const { return m_state; }
    PullToRefresh *pull() const { return m_pull; }

    // Begins a load of the list; completes when that load has ended. The newest load begun is the
    // one shown.
    QCoro::Task<void> _load();
    // The pull gesture: shows the loading state at once and loads again.
    QCoro::Task<void> _refresh();
    // Opens the ticket's conversation; reloads the list once it is closed.
    QCoro::Task<void> _open(QString ticketId);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refresh();
    void showTickets(const QList<SupportTicketSummary> &tickets);

    AppScope &m_scope;
    AppBar *m_appBar;
    IconButton *m_reload;
    QStackedWidget *m_body;
    ProgressIndicator *m_progress;
    QScrollArea *m_scroll;
    PullToRefresh *m_pull;
    CenteredState *m_state;
    QVBoxLayout *m_list;
    QList<TicketRow *> m_rows;
    Phase m_phase = Phase::loading;
    quint64 m_generation = 0;
};
