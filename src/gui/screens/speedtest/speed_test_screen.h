/*
 * Declares the screen that ties a speed test service and its state object to two pages of widgets.
 * The screen owns the service and the state but only refers to the tunnel, which must outlive it.
 * Leaderboard rows and history cards are kept in pools that may be longer than what is shown, so
 * each pool has a count beside it.
 */
#pragma once

#include "speedtest/speed_test_screen_state.h"
#include "speedtest/speed_test_timings.h"

#include <QWidget>

#include <memory>

class AppBar;
class Card;
class FilledButton;
class FillBar;
class HistoryCard;
class Label;
class LeaderboardRow;
class OutlinedButton;
class PhaseChips;
class PreferenceStore;
class ProgressIndicator;
class QStackedWidget;
class QVBoxLayout;
class SectionHeader;
class SegmentedButton;
class SpeedTestService;
class TextButton;
class TunnelProvider;

// The speed test: one test of the active server or a series over every saved server through
// the connected tunnel, its progress, the series' leaderboard and the saved history.
class SpeedTestScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpeedTestScreen)

public:
    // The preferences are handed on to the service, the tunnel to the state; the screen also reads
    // the tunnel's state itself.
    SpeedTestScreen(TunnelProvider &tunnel, PreferenceStore &preferences,
                    SpeedTestTimings timings = {}, SpeedTestSeriesTimings seriesTimings = {},
                    QWidget *parent = nullptr);
    ~SpeedTestScreen() override;

    SpeedTestScreenState &state() const { return *m_state; }
    SegmentedButton *tabs() const { return m_tabs; }
    FilledButton *startButton() const { return m_start; }
    OutlinedButton *allButton() const { return m_all; }
    Label *figure() const { return m_figure; }
    Label *phaseLabel() const { return m_phase; }
    FillBar *progressBar() const { return m_bar; }
    PhaseChips *chips() const { return m_chips; }
    Label *seriesBadge() const { return m_badge; }
    Label *notConnected() const { return m_notConnected; }
    // Gives the rows in use, without the hidden ones kept for later.
    QList<LeaderboardRow *> leaderboard() const;
    QList<HistoryCard *> historyCards() const;
    Label *noHistory() const { return m_noHistory; }
    TextButton *clearButton() const { return m_clear; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void buildRunPage();
    void buildHistoryPage();
    void retranslate();
    void refresh();
    void refreshLeaderboard();
    void refreshHistory();
    void showSnack(const QString &text);

    // Must stay declared above m_state: members are initialised in this order, and the state is
    // constructed with a reference to the service.
    std::unique_ptr<SpeedTestService> m_service;
    // A child of the screen, yet deleted by hand in the destructor so that it goes before
    // m_service.
    SpeedTestScreenState *m_state;
    TunnelProvider &m_tunnel;
    AppBar *m_appBar;
    SegmentedButton *m_tabs;
    QStackedWidget *m_pages;
    QWidget *m_serverRow;
    Label *m_server;
    QWidget *m_badgeBox;
    Label *m_badge;
    Label *m_figure;
    Label *m_phase;
    FillBar *m_bar;
    PhaseChips *m_chips;
    FilledButton *m_start;
    OutlinedButton *m_all;
    Label *m_notConnected;
    SectionHeader *m_boardHeading;
    Card *m_board;
    QList<LeaderboardRow *> m_boardRows;
    // One entry fewer than m_boardRows once there are rows; entry i - 1 lies above row i.
    QList<QWidget *> m_boardDividers;
    int m_boardShown = 0;
    ProgressIndicator *m_historySpinner;
    Label *m_noHistory;
    QVBoxLayout *m_historyList;
    QList<HistoryCard *> m_historyCards;
    // Zero while the history is loading, whatever m_historyCards holds.
    int m_historyShown = 0;
    TextButton *m_clear;
};
