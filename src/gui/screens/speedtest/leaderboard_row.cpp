/*
 * Lays out a rank badge beside a title and a summary. setResult() fills all of them in one call
 * and sets every part that depends on the result, so a row can be used again for another one. The
 * summary is written in the language in use at the time of the call and stays so until the next.
 */
#include "screens/speedtest/leaderboard_row.h"

#include "l10n/app_localizations.h"
#include "screens/signin/reading_alignment.h"
#include "screens/speedtest/rank_badge.h"
#include "speedtest/speed_test_screen_rules.h"
#include "theme/theme.h"
#include "widgets/label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

LeaderboardRow::LeaderboardRow(QWidget *parent)
    : QWidget(parent)
    , m_rank(new RankBadge)
    , m_title(new Label(QString(), Label::Style::titleSmall))
    , m_summary(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
{
    setObjectName(QStringLiteral("leaderboard_row"));
    const Theme &theme = Theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(theme.spacing.lg, theme.spacing.md, theme.spacing.lg, theme.spacing.md);
    row->setSpacing(theme.spacing.lg);
    m_rank->setObjectName(QStringLiteral("leaderboard_rank"));
    // Keeps the badge level with the title when the summary wraps and the row grows taller.
    row->addWidget(m_rank, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(theme.spacing.xxs);
    m_title->setObjectName(QStringLiteral("leaderboard_title"));
    m_title->setElided(true);
    m_title->setAlignment(readingAlignment());
    // Ignoring the width hint lets a long server name be elided within the row rather than widen
    // it.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_summary->setObjectName(QStringLiteral("leaderboard_summary"));
    m_summary->setWordWrap(true);
    m_summary->setAlignment(readingAlignment(Qt::AlignTop));
    texts->addWidget(m_title);
    texts->addWidget(m_summary);
    row->addLayout(texts, 1);
}

void LeaderboardRow::setResult(int rank, const SpeedTestResult &result)
{
    m_rank->setRank(rank);
    // An empty label falls back to the address of the server.
    m_title->setText(result.serverLabel.isEmpty() ? result.serverAddress : result.serverLabel);
    m_summary->setText(SpeedTestScreenRules::_summaryLine(result, *AppLocalizations::current()));
    // The tone is set in both cases, or a row that showed an error before would keep the error
    // colour for a good result.
    m_summary->setTone(result.sample.error ? Label::Tone::error : Label::Tone::muted);
}

int LeaderboardRow::rank() const
{
    // The badge holds the rank, so there is no second copy here to keep in step.
    return m_rank->rank();
}
