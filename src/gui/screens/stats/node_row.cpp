/*
 * Shows one server's name and traffic above a thin bar. The constructor only lays out empty
 * labels; setNode fills all three parts from one record and may be called again with another
 * server, which lets ByNodeCard reuse its rows.
 */
#include "screens/stats/node_row.h"

#include "screens/signin/reading_alignment.h"
#include "screens/stats/fill_bar.h"
#include "stats/node_ranking.h"
#include "stats/usage_format.h"
#include "theme/theme.h"
#include "widgets/label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

NodeRow::NodeRow(QWidget *parent)
    : QWidget(parent)
    , m_name(new Label(QString(), Label::Style::titleSmall))
    , m_bytes(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_bar(new FillBar(4))
{
    setObjectName(QStringLiteral("node_row"));
    const Theme &theme = Theme::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, theme.spacing.xs, 0, theme.spacing.xs);
    column->setSpacing(theme.spacing.xs);
    auto *line = new QHBoxLayout;
    line->setSpacing(theme.spacing.md);
    m_name->setObjectName(QStringLiteral("node_name"));
    m_name->setElided(true);
    m_name->setAlignment(readingAlignment());
    // The name takes whatever width the byte figure leaves and is cut short there; its own length
    // does not widen the row.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_bytes->setObjectName(QStringLiteral("node_bytes"));
    line->addWidget(m_name, 1);
    line->addWidget(m_bytes);
    column->addLayout(line);
    m_bar->setObjectName(QStringLiteral("node_bar"));
    column->addWidget(m_bar);
}

// The caller passes the same largest total to each row of a list, so that the bars can be compared
// with one another.
void NodeRow::setNode(const UsageByNode &node, qint64 largest)
{
    m_name->setText(NodeRanking::nameOf(node));
    m_bytes->setText(UsageFormat::_formatBytes(NodeRanking::totalOf(node)));
    m_bar->setFraction(NodeRanking::barFraction(node, largest));
}
