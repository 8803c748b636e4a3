#pragma once

#include "controlplane/records/usage_by_node.h"

#include <QWidget>

class FillBar;
class Label;

// One server of the per-server card: its name and traffic, and a bar against the largest.
class NodeRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NodeRow)

public:
    explicit NodeRow(QWidget *parent = nullptr);

    void setNode(const UsageByNode &node, qint64 largest);
    Label *nameLabel() const { return m_name; }
    Label *bytesLabel() const { return m_bytes; }
    FillBar *bar() const { return m_bar; }

private:
    Label *m_name;
    Label *m_bytes;
    FillBar *m_bar;
};
