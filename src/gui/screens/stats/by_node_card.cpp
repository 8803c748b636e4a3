/*
 * Lists servers by traffic inside a card, or shows a note when there are none. setNodes ranks the
 * records it is given and writes them into a pool of rows that grows but never shrinks; rows()
 * returns the part in use. The title and the note get their texts from retranslate, at
 * construction and at each language change.
 */
#include "screens/stats/by_node_card.h"

#include "l10n/app_localizations.h"
#include "screens/stats/node_row.h"
#include "stats/node_ranking.h"
#include "theme/theme.h"
#include "widgets/card.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

ByNodeCard::ByNodeCard(QWidget *parent)
    : QWidget(parent)
    , m_title(new Label(QString(), Label::Style::titleMedium))
    , m_noData(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("by_node_card"));
    const Theme &theme = Theme::current();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    outer->addWidget(card);
    card->body()->setSpacing(theme.spacing.md);
    auto *head = new QHBoxLayout;
    head->setSpacing(theme.spacing.sm);
    head->addWidget(new IconLabel(QStringLiteral("server"), 22, Inks::primary));
    m_title->setObjectName(QStringLiteral("by_node_title"));
    head->addWidget(m_title, 1);
    card->body()->addLayout(head);
    m_noData->setObjectName(QStringLiteral("by_node_no_data"));
    m_noData->setWordWrap(true);
    card->body()->addWidget(m_noData);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(theme.spacing.xs);
    card->body()->addLayout(m_rows);
    retranslate();
    // An empty list brings up the note, so the card has something to show before the first records
    // arrive.
    setNodes({});
}

void ByNodeCard::setNodes(const QList<UsageByNode> &nodes)
{
    const QList<UsageByNode> ranked = NodeRanking::top(nodes);
    // The ranking puts the largest total first, and each bar is measured against it. The 0 for an
    // empty list is never used, as no row is filled then.
    const qint64 largest = ranked.isEmpty() ? 0 : NodeRanking::totalOf(ranked.first());
    // The rows are kept and filled anew, not built again.
    while (m_pool.size() < ranked.size()) {
        auto *row = new NodeRow;
        m_rows->addWidget(row);
        m_pool.append(row);
    }
    // Covers the whole pool: when five servers are followed by two, the rows at index 2 to 4 have
    // to be hidden.
    for (qsizetype i = 0; i < m_pool.size(); ++i) {
        const bool used = i < ranked.size();
        if (used)
            m_pool.at(i)->setNode(ranked.at(i), largest);
        m_pool.at(i)->setVisible(used);
    }
    m_shown = int(ranked.size());
    m_noData->setVisible(ranked.isEmpty());
}

QList<NodeRow *> ByNodeCard::rows() const
{
    return m_pool.mid(0, m_shown);
}

void ByNodeCard::retranslate()
{
    const auto texts = AppLocalizations::current();
    m_title->setText(texts->statsByNodeTitle());
    m_noData->setText(texts->statsNoData());
}

void ByNodeCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
