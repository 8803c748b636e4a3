#pragma once

#include "speedtest/speed_test_result.h"

#include <QWidget>

class Label;
class RankBadge;

// One result of a series: its rank in a round badge (the first in amber), the server and the
// figures or the error.
class LeaderboardRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaderboardRow)

public:
    explicit LeaderboardRow(QWidget *parent = nullptr);

    void setResult(int rank, const SpeedTestResult &result);
    Label *titleLabel() const { return m_title; }
    Label *summaryLabel() const { return m_summary; }
    int rank() const;

private:
    RankBadge *m_rank;
    Label *m_title;
    Label *m_summary;
};
