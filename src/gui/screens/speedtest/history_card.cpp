/*
 * Lays out a card with the server and the time on one line and the figures below. The constructor
 * creates empty labels, and setResult() fills all three, so one card can be given another result
 * later. The texts are not rebuilt on a change of language; that takes a new setResult().
 */
#include "screens/speedtest/history_card.h"

#include "l10n/app_localizations.h"
#include "screens/signin/reading_alignment.h"
#include "speedtest/speed_test_screen_rules.h"
#include "theme/theme.h"
#include "widgets/card.h"
#include "widgets/label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

HistoryCard::HistoryCard(QWidget *parent)
    : QWidget(parent)
    , m_title(new Label(QString(), Label::Style::titleSmall))
    , m_time(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
    , m_summary(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
{
    setObjectName(QStringLiteral("history_card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    outer->addWidget(card);
    card->body()->setSpacing(Theme::current().spacing.xs);
    auto *head = new QHBoxLayout;
    head->setSpacing(Theme::current().spacing.md);
    m_title->setObjectName(QStringLiteral("history_title"));
    m_title->setElided(true);
    m_title->setAlignment(readingAlignment());
    // The title gives up its own width hint and takes what the time leaves over. With the hint in
    // force, a long server name would ask for its full width instead of being elided.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_time->setObjectName(QStringLiteral("history_time"));
    // Dates and times in figures read left to right in every language.
    m_time->setLayoutDirection(Qt::LeftToRight);
    head->addWidget(m_title, 1);
    head->addWidget(m_time);
    card->body()->addLayout(head);
    m_summary->setObjectName(QStringLiteral("history_summary"));
    m_summary->setWordWrap(true);
    // The summary can wrap to several lines, so it is aligned to the top, unlike the title.
    m_summary->setAlignment(readingAlignment(Qt::AlignTop));
    card->body()->addWidget(m_summary);
}

void HistoryCard::setResult(const SpeedTestResult &result)
{
    // A server without a label is shown by its address, so the title is not left blank.
    m_title->setText(result.serverLabel.isEmpty() ? result.serverAddress : result.serverLabel);
    m_time->setText(SpeedTestScreenRules::_formatTimestamp(result.timestamp));
    m_summary->setText(SpeedTestScreenRules::_summaryLine(result, *AppLocalizations::current()));
}
