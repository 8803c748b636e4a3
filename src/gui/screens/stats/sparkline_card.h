#pragma once

#include "controlplane/records/usage_report.h"

#include <QWidget>

class Label;
class SparklinePainter;

// The daily-traffic card: a bar per day of the report's series, or a note that there is none.
class SparklineCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SparklineCard)

public:
    explicit SparklineCard(QWidget *parent = nullptr);

    void setReport(const UsageReport &report);
    SparklinePainter *chart() const { return m_chart; }
    Label *noData() const { return m_noData; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Label *m_title;
    SparklinePainter *m_chart;
    Label *m_noData;
};
