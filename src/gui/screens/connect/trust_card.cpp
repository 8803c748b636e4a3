/*
 * Composes facts about a server as rows of key, label and value, and shows them as a two-column
 * grid in an outlined box. rows and pingRow only build data; setRows compares it with what is
 * shown and, on a difference, throws the grid and its labels away and builds new ones. Alignment
 * is fixed while building, so changeEvent forces the same rebuild when the layout direction
 * changes. The box is found as the first item of the outer layout and has to stay there.
 */
#include "screens/connect/trust_card.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "tunnel/tunnel_config.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
QFont tabularValueFont()
{
    QFont font = Label::fontFor(Label::Style::bodySmall);
    font.setWeight(QFont::DemiBold);
    return font;
}

// A thin outlined card with rounded corners.
class OutlinedBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset keeps the one-pixel outline sharp and inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, theme.radii.card, theme.radii.card);
        p.fillPath(path, theme.card);
        p.setPen(QPen(theme.colors.outlineVariant, 1));
        p.drawPath(path);
    }
};
} // namespace

TrustCard::TrustCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("trust_card"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new OutlinedBox);
}

void TrustCard::setRows(const QList<Row> &rows)
{
    // A new card has no rows and no grid, so a first call with an empty list compares equal but
    // still has to build the grid. Later calls with equal rows keep the existing labels.
    if (rows == m_rows && layout()->itemAt(0)->widget()->layout())
        return;
    m_rows = rows;
    QWidget *box = layout()->itemAt(0)->widget();
    // The old layout has to go first, because a widget that has a layout does not accept another.
    // Deleting it leaves the labels alive as children of the box, so they are deleted separately.
    // Pointers to earlier row labels are invalid from here on.
    delete box->layout();
    qDeleteAll(box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    // The value column takes all spare width.
    grid->setColumnStretch(1, 1);
    const int rowHeight = QFontMetrics(Label::fontFor(Label::Style::bodySmall)).height() + 3;
    // The card's trailing edge, not the text's: a label aligns a Latin value by the direction
    // of its text, which under Persian would leave Latin and Persian values on opposite sides.
    const Qt::Alignment trailing =
        Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
    int line = 0;
    for (const Row &row : rows) {
        auto *label = new Label(row.label, Label::Style::bodySmall, Label::Tone::muted);
        auto *value = new Label(row.value, Label::Style::bodySmall, row.tone);
        value->setFont(tabularValueFont());
        value->setObjectName(QStringLiteral("trust_") + row.key);
        value->setToolTip(row.value);
        value->setElided(true);
        value->setMinimumWidth(0);
        // The value's own width is ignored, so a long one is elided instead of widening the card.
        // The label beside it keeps at least its full text width.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        // Rows keep the height of the Latin face; fallback faces (Persian) would add a third.
        label->setFixedHeight(rowHeight);
        value->setFixedHeight(rowHeight);
        value->setAlignment(trailing | Qt::AlignVCenter);
        grid->addWidget(label, line, 0);
        grid->addWidget(value, line, 1);
        ++line;
    }
}

void TrustCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The values keep to the card's trailing edge, which moved.
    if (event->type() == QEvent::LayoutDirectionChange && !m_rows.isEmpty()) {
        // A copy is needed because setRows takes a reference and m_rows is emptied next. Without
        // the emptying, the rows would compare equal and the old alignment would stay.
        const QList<Row> rows = m_rows;
        m_rows.clear();
        setRows(rows);
    }
}

// Three cases: no measurement gives a muted "…", a positive one the number with its unit, and zero
// or a negative one "---" in the error tone.
TrustCard::Row TrustCard::pingRow(std::optional<qint64> latency, const AppLocalizations &texts)
{
    Row row{QStringLiteral("ping"), texts.cnPing(), {}, Label::Tone::normal};
    if (!latency) {
        row.value = QStringLiteral("…");
        row.tone = Label::Tone::muted;
    } else if (*latency > 0) {
        row.value = QString::number(*latency) + u' ' + texts.unitMs();
        // 199 is still good, 200 is a warning.
        row.tone = *latency > 199 ? Label::Tone::warning : Label::Tone::good;
    } else {
        row.value = QStringLiteral("---");
        row.tone = Label::Tone::error;
    }
    return row;
}

QList<TrustCard::Row> TrustCard::rows(const TunnelConfig &config,
                                      const std::optional<LocationPath> &path,
                                      std::optional<qint64> latency,
                                      const std::optional<QString> &frameTransport,
                                      const AppLocalizations &texts)
{
    QList<Row> out;
    // Everything from the first colon on is dropped: "exit1:443" becomes "exit1".
    const QString host = config.server().section(u':', 0, 0);
    const QString code = path ? path->country.code : QString();
    out.append({QStringLiteral("exit"), texts.cnExit(),
                code.isEmpty() ? host : code + QStringLiteral(" · ") + host});
    // Without a city name the row is left out, so the list has four or five rows.
    if (path && !path->city.name.isEmpty())
        out.append({QStringLiteral("city"), texts.cnCity(), path->city.name});
    // The transport reported by the running tunnel goes before the configured one; an empty report
    // counts as none.
    const QString transport =
        frameTransport && !frameTransport->isEmpty() ? *frameTransport : config.transport();
    out.append({QStringLiteral("protocol"), texts.cnProtocol(),
                transport + QStringLiteral(" · ") + texts.adaptive()});
    out.append(pingRow(latency, texts));
    const bool kept = path && path->server.trafficLogEnabled;
    out.append({QStringLiteral("logs"), texts.cnServerLogs(),
                kept ? texts.cnLogsOn() : texts.cnLogsOff(),
                kept ? Label::Tone::error : Label::Tone::good});
    return out;
}
