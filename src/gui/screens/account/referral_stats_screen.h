#pragma once

#include "controlplane/records/referrals_info.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class AppBar;
class AppScope;
class Card;
class IconButton;
class InvitedTile;
class Label;
class ProgressIndicator;
class PullToRefresh;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ReferralLoadError;
class SectionHeader;
class StagedBuild;
class StatChip;

// How the account's invitations are doing: people invited, rewards pending and granted, as the
// control plane counts them, and the invited people with the state of each reward. Each opening
// asks once; pulling the page down (or Refresh) asks again. The scrolled column with the error
// view, and the counters with the list, are built over the page's first turns, behind its progress
// (StagedBuild); they are null until then, and an answer shows once they are there.
class ReferralStatsScreen final : public QWidget
{
    Q_OBJECT

public:
    enum class Phase
    {
        loading,
        failed,
        shown
    };

    explicit ReferralStatsScreen(AppScope &scope, QWidget *parent = nullptr);
    ~ReferralStatsScreen() override;
    Q_DISABLE_COPY_MOVE(ReferralStatsScreen)

    Phase phase() const { return m_phase; }
    ReferralLoadError *loadError() const { return m_error; }
    StatChip *invitedChip() const { return m_invited; }
    StatChip *pendingChip() const { return m_pending; }
    StatChip *grantedChip() const { return m_granted; }
    const QList<InvitedTile *> &tiles() const { return m_tiles; }
    Label *emptyLabel() const { return m_empty; }
    PullToRefresh *pull() const { return m_pull; }

    // Asks again; completes when the new answer is in. The newest request begun is the one shown.
    QCoro::Task<void> _refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void again();
    void buildColumn();
    void buildContent();
    void showAnswer();
    void retranslate();
    void refresh();
    void showInfo(const ReferralsInfo &info);
    QString language() const;

    AppScope &m_scope;
    AppBar *m_appBar;
    IconButton *m_reload;
    QStackedWidget *m_body;
    ProgressIndicator *m_progress;
    QScrollArea *m_scroll = nullptr;
    PullToRefresh *m_pull = nullptr;
    QVBoxLayout *m_column = nullptr;
    ReferralLoadError *m_error = nullptr;
    QWidget *m_content = nullptr;
    StatChip *m_invited = nullptr;
    StatChip *m_pending = nullptr;
    StatChip *m_granted = nullptr;
    SectionHeader *m_header = nullptr;
    Card *m_list = nullptr;
    Label *m_empty = nullptr;
    QList<InvitedTile *> m_tiles;
    Phase m_phase = Phase::loading;
    std::optional<ReferralsInfo> m_info;
    // An answer is in and waits for the build to show.
    bool m_answered = false;
    quint64 m_generation = 0;
    StagedBuild *m_build = nullptr;
};
