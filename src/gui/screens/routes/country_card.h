#pragma once

#include "controlplane/records/location_country.h"
#include "routing/location_list_rules.h"

#include <QWidget>

#include <functional>
#include <optional>

class CountryFlag;
class EntryOnlyBadge;
class ExpandButton;
class IconMark;
class Label;
class QVBoxLayout;
class RowButton;
class ScoreDot;
class ServerRow;

// One country of the location list: its flag, name, code and best score; a check mark while it
// is the selection; and, on plans that pick single servers, an expand button over the rows of
// its servers. The rows are built only when the card is first opened.
class CountryCard final : public QWidget
{
    Q_OBJECT

public:
    using LatencyOf = std::function<std::optional<qint64>(const QString &serverId)>;

    explicit CountryCard(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(CountryCard)

    // Shows `country` in `state`; what did not change is left as it is.
    void setCountry(const LocationCountry &country, const CountryCardState &state,
                    const LatencyOf &latencyOf);
    // Only the server rows' latencies anew.
    void refreshLatencies(const LatencyOf &latencyOf);

    const LocationCountry &country() const { return m_country; }
    const CountryCardState &state() const { return m_state; }
    RowButton *head() const { return m_head; }
    ExpandButton *expandButton() const { return m_expand; }
    Label *nameLabel() const { return m_name; }
    // The rows built so far: a large country's rows come a batch a turn after it opens.
    QList<ServerRow *> serverRows() const { return m_rows; }
    static constexpr int rowsPerTurn = 12;
    bool dimmed() const;

signals:
    void picked();
    void toggled();
    void serverPicked(const LocationCity &city, const LocationServer &server);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void buildRows(const LatencyOf &latencyOf);
    void addRows();
    void applyState(const LatencyOf &latencyOf);

    // A server of the open country, with its latency, before and after its row is built.
    struct PendingRow
    {
        LocationCity city;
        LocationServer server;
        std::optional<qint64> latency;
    };

    LocationCountry m_country;
    CountryCardState m_state;
    bool m_shown = false;
    RowButton *m_head;
    CountryFlag *m_flag;
    Label *m_name;
    Label *m_code;
    EntryOnlyBadge *m_badge;
    ScoreDot *m_score;
    IconMark *m_check;
    ExpandButton *m_expand;
    QWidget *m_gap;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rowsColumn;
    QList<ServerRow *> m_rows;
    QList<PendingRow> m_pending; // every server of the open country; the first m_rows.size() built
    bool m_rowsBuilt = false;
    bool m_moreQueued = false;
};
