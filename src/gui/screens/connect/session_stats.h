#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

class Label;
class TunnelStats;

// The session figures under the power button: the uptime and the traffic of the running tunnel.
class SessionStats final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionStats)

public:
    explicit SessionStats(QWidget *parent = nullptr);

    void setValues(bool connected, const std::optional<QDateTime> &connectedSince,
                   const std::optional<TunnelStats> &frame, const QDateTime &now);

    // "HH:MM:SS" from `connectedSince` to `now`; hours do not wrap at 24. "--:--:--" when not
    // connected or without a start.
    static QString uptimeText(bool connected, const std::optional<QDateTime> &connectedSince,
                              const QDateTime &now);
    // "↑ up     ↓ down"; each "—" when not connected or without a frame.
    static QString trafficText(bool connected, const std::optional<TunnelStats> &frame);

protected:
    void changeEvent(QEvent *event) override;

private:
    void drawClock();
    void showFigure(Label *label, QString &shownShape, const QString &text);

    Label *m_clock;
    Label *m_uptime;
    Label *m_traffic;
    QString m_uptimeShape; // the shapes of text the figures were last measured for
    QString m_trafficShape;
    QColor m_clockColour; // the clock icon is drawn again only when its colour changes
    bool m_connected = false;
};
