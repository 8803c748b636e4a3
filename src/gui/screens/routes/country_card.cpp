/*
 * Shows one country as a clickable head with an optional list of its servers below. The owner
 * pushes everything through setCountry, which resets the card for another country, applies a
 * changed state, or only refreshes latencies when nothing else differs. Clicks go out as signals
 * and change neither the selection nor the expanded state here; the owner answers with a new
 * setCountry. Server rows are built when first needed, a batch per event-loop turn, and kept while
 * the card is closed. m_pending lists all the servers and m_rows the widgets built so far, in the
 * same order, so equal indexes mean the same server.
 */
#include "screens/routes/country_card.h"

#include "l10n/app_localizations.h"
#include "routing/country_display_name.h"
#include "screens/routes/country_flag.h"
#include "screens/routes/entry_only_badge.h"
#include "screens/routes/expand_button.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/pick_frame.h"
#include "screens/routes/route_colors.h"
#include "screens/routes/row_button.h"
#include "screens/routes/score_dot.h"
#include "screens/routes/server_row.h"
#include "theme/theme.h"
#include "widgets/label.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// An elided text may shrink this far before the row runs out of room.
constexpr int kElidedMin = 24;
} // namespace

namespace {
// Opacity of the whole card while its state is dimmed.
constexpr qreal kDimmed = 0.55;
} // namespace

// m_rowsColumn is built on m_rowsBox, so the class must declare m_rowsBox first: members are
// initialised in order of declaration.
CountryCard::CountryCard(QWidget *parent)
    : QWidget(parent)
    , m_head(new RowButton)
    , m_flag(new CountryFlag)
    , m_name(new Label({}, Label::Style::titleSmall))
    , m_code(new Label({}, Label::Style::labelSmall, Label::Tone::muted))
    , m_badge(new EntryOnlyBadge)
    , m_score(new ScoreDot)
    , m_check(new IconMark(QStringLiteral("check"), 20))
    , m_expand(new ExpandButton)
    , m_gap(new QWidget)
    , m_rowsBox(new QWidget)
    , m_rowsColumn(new QVBoxLayout(m_rowsBox))
{
    setObjectName(QStringLiteral("country_card"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_head->setObjectName(QStringLiteral("country_card_head"));
    m_head->setRadius(Theme::current().radii.card);
    QFont bold = m_name->font();
    bold.setWeight(QFont::Bold);
    m_name->setFont(bold);
    m_name->setObjectName(QStringLiteral("country_card_name"));
    m_name->setElided(true);
    m_name->setMinimumWidth(kElidedMin);
    m_code->setObjectName(QStringLiteral("country_card_code"));
    m_check->setObjectName(QStringLiteral("country_card_check"));
    m_check->setColor(RouteColors::selected());
    m_check->hide();
    m_badge->hide();
    // Takes the place of the expand button on cards that have none; applyState shows exactly one
    // of the two.
    m_gap->setFixedSize(8, 8);
    m_gap->setAttribute(Qt::WA_TransparentForMouseEvents);

    const Spacing &s = Theme::current().spacing;
    auto *row = new QHBoxLayout(m_head);
    row->setContentsMargins(s.lg, s.md, s.sm, s.md);
    row->setSpacing(s.md);
    row->addWidget(m_flag, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(s.xs);
    auto *title = new QHBoxLayout;
    title->setSpacing(s.sm);
    title->addWidget(m_name, 0);
    title->addWidget(m_code, 0);
    title->addWidget(m_badge, 0);
    title->addStretch(1);
    column->addLayout(title);
    column->addWidget(m_score, 0, Qt::AlignLeading);
    row->addLayout(column, 1);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    row->addWidget(m_expand, 0, Qt::AlignVCenter);
    row->addWidget(m_gap, 0, Qt::AlignVCenter);
    RowButton::passMouse(m_expand);
    m_expand->hide();

    m_rowsColumn->setContentsMargins(s.sm, 0, s.sm, s.sm);
    m_rowsColumn->setSpacing(0);
    m_rowsBox->setObjectName(QStringLiteral("country_card_servers"));
    m_rowsBox->hide();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_head);
    outer->addWidget(m_rowsBox);

    // The home country cannot be picked, so its clicks are dropped here as well as being switched
    // off by setTappable.
    connect(m_head, &QAbstractButton::clicked, this, [this] {
        if (!m_state.home)
            emit picked();
    });
    connect(m_expand, &QAbstractButton::clicked, this, [this] {
        // The holder of the expanded set decides; the arrow follows its answer.
        m_expand->setExpanded(m_state.expanded);
        emit toggled();
    });
    m_head->installEventFilter(this);
}

void CountryCard::setCountry(const LocationCountry &country, const CountryCardState &state,
                             const LatencyOf &latencyOf)
{
    // Before the first call m_country is only a default value, so m_shown keeps it from passing
    // for a country already on the card.
    const bool sameCountry = m_shown && LocationListRules::sameList({m_country}, {country});
    if (!sameCountry) {
        m_country = country;
        setObjectName(QStringLiteral("country_card_") + country.code.toLower());
        m_flag->setCode(country.code);
        m_code->setText(country.code.toUpper());
        m_score->setScore(country.bestScore);
        // Rows of an older list are dropped; they come back when the card is open.
        qDeleteAll(m_rows);
        m_rows.clear();
        m_pending.clear();
        m_rowsBuilt = false;
        retranslate();
    }
    // The cheap path for a repeated update: no rows, texts or effects are touched, only the
    // latencies. Another country always goes on to applyState, even with an equal state, because
    // its rows have just been dropped.
    if (sameCountry && state == m_state) {
        refreshLatencies(latencyOf);
        return;
    }
    m_state = state;
    m_shown = true;
    applyState(latencyOf);
}

void CountryCard::applyState(const LatencyOf &latencyOf)
{
    m_check->setVisible(m_state.selected);
    m_badge->setVisible(m_state.home);
    m_expand->setVisible(m_state.expandable);
    m_expand->setExpanded(m_state.expanded);
    m_gap->setVisible(!m_state.expandable);
    m_head->setTappable(!m_state.home);
    // Rows are built once per country, on the first state that shows servers. This comes before
    // the selection loop so that the first batch is covered by it; later batches take the
    // selection from m_state in addRows.
    if (m_state.showsServers() && !m_rowsBuilt)
        buildRows(latencyOf);
    for (ServerRow *row : std::as_const(m_rows))
        row->setSelected(m_state.selectedServer == row->server().id);
    m_rowsBox->setVisible(m_state.showsServers());
    // An effect already installed is reused. Passing null removes and deletes it, so that a normal
    // card is not drawn through an effect.
    if (m_state.dimmed()) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(kDimmed);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
    refreshLatencies(latencyOf);
    retranslate();
    update();
}

bool CountryCard::dimmed() const
{
    // The effect's presence is the record of dimming: applyState installs it for a dimmed state
    // and removes it otherwise.
    return graphicsEffect() != nullptr;
}

void CountryCard::buildRows(const LatencyOf &latencyOf)
{
    // Set even if the country has no servers, so an empty list is not gathered again at each state
    // change.
    m_rowsBuilt = true;
    m_pending.clear();
    for (const LocationCity &city : m_country.cities) {
        // The latency is stored with the entry because rows added on later turns have no latencyOf
        // at hand.
        for (const LocationServer &server : city.servers)
            m_pending.append({city, server, latencyOf(server.id)});
    }
    addRows();
}

void CountryCard::addRows()
{
    // A turn builds what fills the view; the rest follows on the next turns, so a country with
    // many servers shows its first rows at once.
    const qsizetype end = std::min<qsizetype>(m_pending.size(), m_rows.size() + rowsPerTurn);
    // Goes on from the rows already there, and entries stay in m_pending after use. With 50
    // servers and a batch of 20, for example, the turns end at 20, 40 and 50.
    for (qsizetype i = m_rows.size(); i < end; ++i) {
        const PendingRow &pending = m_pending.at(i);
        auto *row = new ServerRow(pending.city, pending.server, m_country.code, m_rowsBox);
        row->setObjectName(QStringLiteral("server_row_") + pending.server.id);
        connect(row, &QAbstractButton::clicked, this,
                [this, row] { emit serverPicked(row->city(), row->server()); });
        row->setSelected(m_state.selectedServer == pending.server.id);
        row->setLatency(pending.latency);
        m_rowsColumn->addWidget(row);
        m_rows.append(row);
    }
    // The flag allows one queued turn at a time. If the country changes meanwhile, that turn
    // simply works on the new m_pending. With the card as context, the timer does not fire after
    // the card is destroyed.
    if (m_rows.size() < m_pending.size() && !m_moreQueued) {
        m_moreQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_moreQueued = false;
            addRows();
        });
    }
}

void CountryCard::refreshLatencies(const LatencyOf &latencyOf)
{
    // A closed card skips the work; opening it changes the state, and applyState then refreshes
    // the figures.
    if (!m_state.showsServers())
        return;
    // Entries without a row yet are updated too, so a row built on a later turn starts with the
    // current figure and not the one from buildRows.
    for (PendingRow &pending : m_pending)
        pending.latency = latencyOf(pending.server.id);
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setLatency(m_pending.at(i).latency);
}

void CountryCard::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    const QString name = countryDisplayName(m_country.code, *texts);
    m_name->setText(name);
    QString spoken = name + u' ' + m_country.code.toUpper();
    // The spoken name depends on the home flag as well as the language, which is why applyState
    // also calls this method.
    if (m_state.home)
        spoken += QStringLiteral(", ") + texts->rtEntryOnly();
    m_head->setAccessibleName(spoken);
    m_expand->setAccessibleName(name + QStringLiteral(" · ") + texts->tabServers());
}

void CountryCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    PickFrame frame;
    frame.highlighted = m_state.highlighted();
    frame.tint = 0.08;
    frame.paint(p, QRectF(rect()));
}

bool CountryCard::eventFilter(QObject *watched, QEvent *event)
{
    // The head's focus ring is the card's own: repaint the frame with it.
    if (watched == m_head &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void CountryCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
