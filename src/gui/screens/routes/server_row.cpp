/*
 * Shows one server as a row and keeps its selection mark, latency and accessible texts up to date.
 * The city, server and country code are fixed at construction; only the selection and the latency
 * change later. setLatency hands the value to the ping chip, which also serves as its store, and
 * then has retranslate rebuild the description from the texts on show.
 */
#include "screens/routes/server_row.h"

#include "l10n/app_localizations.h"
#include "routing/location_list_rules.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/ping_chip.h"
#include "screens/routes/route_colors.h"
#include "screens/routes/score_dot.h"
#include "theme/theme.h"
#include "widgets/label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// An elided text may shrink this far before the row runs out of room.
constexpr int kElidedMin = 24;
} // namespace

// The arguments are moved into members, and the dot and the title are then built from m_server.
// m_server must therefore stay declared before m_score and m_title.
ServerRow::ServerRow(LocationCity city, LocationServer server, QString countryCode, QWidget *parent)
    : RowButton(parent)
    , m_city(std::move(city))
    , m_server(std::move(server))
    , m_countryCode(std::move(countryCode))
    , m_score(new ScoreDot(m_server.score))
    , m_title(new Label(LocationListRules::serverTitle(m_server), Label::Style::bodyMedium))
    , m_subtitle(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
    , m_ping(new PingChip)
    , m_check(new IconMark(QStringLiteral("check"), 18))
{
    setObjectName(QStringLiteral("server_row"));
    m_title->setObjectName(QStringLiteral("server_row_title"));
    m_title->setElided(true);
    m_title->setMinimumWidth(kElidedMin);
    m_subtitle->setObjectName(QStringLiteral("server_row_subtitle"));
    m_subtitle->setElided(true);
    m_subtitle->setMinimumWidth(kElidedMin);
    m_check->setObjectName(QStringLiteral("server_row_check"));
    m_check->setColor(RouteColors::selected());
    m_check->hide();
    const Spacing &s = Theme::current().spacing;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.md, s.sm, s.md, s.sm);
    row->setSpacing(s.md);
    row->addWidget(m_score, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
    row->addWidget(m_ping, 0, Qt::AlignVCenter);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    retranslate();
}

void ServerRow::setSelected(bool selected)
{
    // The row starts unselected with the check mark hidden, so skipping an equal value leaves
    // nothing out of step.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_check->setVisible(selected);
}

void ServerRow::setLatency(std::optional<qint64> ms)
{
    if (ms == m_ping->latency())
        return;
    m_ping->setLatency(ms);
    // The accessible description contains the latency text, so it has to be rebuilt after the chip
    // has its new value.
    retranslate();
}

void ServerRow::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_subtitle->setText(
        LocationListRules::serverSubtitle(m_city.name, m_server, m_countryCode, texts->rtLaw()));
    setAccessibleName(m_title->text());
    QStringList about{m_subtitle->text()};
    // A chip without text is left out, or the description would end in a stray comma.
    if (!m_ping->text().isEmpty())
        about.append(m_ping->text());
    setAccessibleDescription(about.join(QStringLiteral(", ")));
}

void ServerRow::changeEvent(QEvent *event)
{
    RowButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
