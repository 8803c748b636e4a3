#pragma once

#include <QWidget>

class AccountProvider;
class AppBar;
class ByNodeCard;
class CenteredState;
class IconButton;
class OutlinedButton;
class ProgressIndicator;
class QScrollArea;
class QStackedWidget;
class QuotaCard;
class SegmentedButton;
class SparklineCard;
class StatsScreenState;

// The account's traffic for a chosen period: the quota card, the daily chart and the traffic
// per server. A load that fails (signed out, a failed request) shows an error with a retry,
// never an empty report that would read as "0 B, unlimited".
class StatsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatsScreen)

public:
    explicit StatsScreen(AccountProvider &account, QWidget *parent = nullptr);
    // With a loader of its own (tests).
    explicit StatsScreen(StatsScreenState *state, QWidget *parent = nullptr);

    StatsScreenState &state() const { return *m_state; }
    SegmentedButton *periods() const { return m_periods; }
    QuotaCard *quotaCard() const { return m_quota; }
    SparklineCard *sparklineCard() const { return m_sparkline; }
    ByNodeCard *byNodeCard() const { return m_byNode; }
    CenteredState *errorState() const { return m_error; }
    QWidget *currentBody() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void retranslate();
    void refresh();

    StatsScreenState *m_state;
    AppBar *m_appBar;
    IconButton *m_reload;
    SegmentedButton *m_periods;
    QStackedWidget *m_body;
    ProgressIndicator *m_spinner;
    QWidget *m_failed;
    CenteredState *m_error;
    OutlinedButton *m_retry;
    QScrollArea *m_scroll;
    QuotaCard *m_quota;
    SparklineCard *m_sparkline;
    ByNodeCard *m_byNode;
};
