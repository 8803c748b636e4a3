#pragma once

#include "controlplane/records/usage_by_node.h"

#include <QList>
#include <QWidget>

class Label;
class NodeRow;
class QVBoxLayout;

// The per-server card: the servers with the most traffic first, at most twenty of them.
class ByNodeCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ByNodeCard)

public:
    explicit ByNodeCard(QWidget *parent = nullptr);

    void setNodes(const QList<UsageByNode> &nodes);
    // The rows shown now.
    QList<NodeRow *> rows() const;
    Label *noData() const { return m_noData; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Label *m_title;
    Label *m_noData;
    QVBoxLayout *m_rows;
    QList<NodeRow *> m_pool;
    int m_shown = 0;
};
