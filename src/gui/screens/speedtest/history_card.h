#pragma once

#include "speedtest/speed_test_result.h"

#include <QWidget>

class Label;

// One saved test of the history: the server, when it ran and its figures.
class HistoryCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryCard)

public:
    explicit HistoryCard(QWidget *parent = nullptr);

    void setResult(const SpeedTestResult &result);
    Label *titleLabel() const { return m_title; }
    Label *timeLabel() const { return m_time; }
    Label *summaryLabel() const { return m_summary; }

private:
    Label *m_title;
    Label *m_time;
    Label *m_summary;
};
