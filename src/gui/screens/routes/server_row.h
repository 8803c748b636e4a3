#pragma once

#include "controlplane/records/location_city.h"
#include "screens/routes/row_button.h"

#include <optional>

class IconMark;
class Label;
class PingChip;
class ScoreDot;

// One server of an opened country: its score, name, city (and foreign jurisdiction), latency and
// a check mark while it is the selection.
class ServerRow final : public RowButton
{
    Q_OBJECT

public:
    ServerRow(LocationCity city, LocationServer server, QString countryCode,
              QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ServerRow)

    const LocationCity &city() const { return m_city; }
    const LocationServer &server() const { return m_server; }
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    void setLatency(std::optional<qint64> ms);
    Label *titleLabel() const { return m_title; }
    Label *subtitleLabel() const { return m_subtitle; }
    PingChip *ping() const { return m_ping; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    LocationCity m_city;
    LocationServer m_server;
    QString m_countryCode;
    ScoreDot *m_score;
    Label *m_title;
    Label *m_subtitle;
    PingChip *m_ping;
    IconMark *m_check;
    bool m_selected = false;
};
