#pragma once

#include <QWidget>

class CenteredState;
class OutlinedButton;
class ProgressIndicator;
class PullToRefresh;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The body of the account's list pages (devices, sessions): a progress ring while loading, else
// one scrollable column that pulls down to load again and holds either a centred state (a failed
// load with Retry, or nothing there) or the list's tiles.
class ListPageBody final : public QWidget
{
    Q_OBJECT

public:
    enum class Phase
    {
        loading,
        failed,
        empty,
        shown
    };

    explicit ListPageBody(const QString &name, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ListPageBody)

    void setPhase(Phase phase);
    Phase phase() const { return m_phase; }
    // The centred state's icon and text; the icon is in the error colour for a failed load.
    void setState(const QString &icon, const QString &text);
    void setRetryLabel(const QString &label);
    // Where the tiles go, 4 px apart.
    QVBoxLayout *list() const { return m_list; }
    CenteredState *state() const { return m_state; }
    OutlinedButton *retryButton() const { return m_retry; }
    ProgressIndicator *progress() const { return m_progress; }
    PullToRefresh *pull() const { return m_pull; }
    QScrollArea *scroll() const { return m_scroll; }

signals:
    // Retry, or the pull gesture.
    void reloadRequested();

private:
    QStackedWidget *m_stack;
    ProgressIndicator *m_progress;
    QScrollArea *m_scroll;
    PullToRefresh *m_pull;
    CenteredState *m_state;
    OutlinedButton *m_retry;
    QVBoxLayout *m_list;
    Phase m_phase = Phase::loading;
};
