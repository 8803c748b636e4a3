#pragma once

#include "controlplane/records/usage_report.h"

#include <QWidget>

class FillBar;
class Label;
class TintedBox;

// The plan-usage card: the traffic of the period, against the quota when there is one.
class QuotaCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuotaCard)

public:
    explicit QuotaCard(QWidget *parent = nullptr);

    void setReport(const UsageReport &report);
    // The label of a served period text; anything unknown reads as 7 days.
    static QString _periodLabel(const QString &period);

    Label *usedLabel() const { return m_used; }
    Label *ofLabel() const { return m_of; }
    Label *remainingLabel() const { return m_remaining; }
    FillBar *bar() const { return m_bar; }
    QWidget *unlimitedPill() const { return m_pill; }
    Label *planLabel() const { return m_plan; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    UsageReport m_report;
    Label *m_title;
    QWidget *m_pill;
    Label *m_pillText;
    Label *m_used;
    Label *m_of;
    FillBar *m_bar;
    Label *m_remaining;
    QWidget *m_planRow;
    Label *m_plan;
};
