#pragma once

#include "controlplane/records/referrals_info.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class AppBar;
class AppScope;
class Card;
class FilledButton;
class IconButton;
class Label;
class OutlinedButton;
class ProgressIndicator;
class PullToRefresh;
class QrCodeCard;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StagedBuild;
class ReferralLoadError;

// The invitation page: the account's own referral code as a sign-up link, as text and as a QR
// code, with buttons that copy the link or the code. Each opening asks the control plane once;
// pulling the page down (or Refresh) asks again. Its title bar leads to the invite statistics.
// The scrolled column with the error view, and the content, are built over the page's first turns,
// behind its progress (StagedBuild); they are null until then, and an answer shows once they are
// there.
class ReferralScreen final : public QWidget
{
    Q_OBJECT

public:
    enum class Phase
    {
        loading,
        failed,
        shown
    };

    explicit ReferralScreen(AppScope &scope, QWidget *parent = nullptr);
    ~ReferralScreen() override;
    Q_DISABLE_COPY_MOVE(ReferralScreen)

    // The sign-up link that carries `code`: the web origin, "/app/", the language code,
    // "/sign-up?ref=" and the code percent-encoded, so that no code can change the link.
    static QString shareLinkFor(const QString &webOrigin, const QString &language,
                                const QString &code);

    Phase phase() const { return m_phase; }
    const std::optional<ReferralsInfo> &info() const { return m_info; }
    ReferralLoadError *loadError() const { return m_error; }
    QrCodeCard *qrCode() const { return m_qr; }
    Label *linkLabel() const { return m_link; }
    FilledButton *copyLinkButton() const { return m_copyLink; }
    OutlinedButton *copyCodeButton() const { return m_copyCode; }
    IconButton *statsButton() const { return m_stats; }
    PullToRefresh *pull() const { return m_pull; }

    // Asks again; completes when the new answer is in. The newest request begun is the one shown.
    QCoro::Task<void> _refresh();
    // The share link of `code` for this account's server and the interface language.
    QString _shareLink(const QString &code) const;
    // Puts `text` on the clipboard and says so.
    void _copy(const QString &text);
    // Opens the invite statistics.
    QCoro::Task<void> _openStats();

protected:
    void changeEvent(QEvent *event) override;

private:
    void again();
    void buildColumn();
    void buildContent(QVBoxLayout *column);
    void showAnswer();
    void retranslate();
    void refresh();
    QString language() const;

    AppScope &m_scope;
    AppBar *m_appBar;
    IconButton *m_stats;
    IconButton *m_reload;
    QStackedWidget *m_body;
    ProgressIndicator *m_progress;
    QScrollArea *m_scroll = nullptr;
    PullToRefresh *m_pull = nullptr;
    QVBoxLayout *m_column = nullptr;
    ReferralLoadError *m_error = nullptr;
    Card *m_content = nullptr;
    Label *m_howItWorks = nullptr;
    QrCodeCard *m_qr = nullptr;
    Label *m_link = nullptr;
    FilledButton *m_copyLink = nullptr;
    OutlinedButton *m_copyCode = nullptr;
    Phase m_phase = Phase::loading;
    std::optional<ReferralsInfo> m_info;
    // An answer is in and waits for the build to show.
    bool m_answered = false;
    quint64 m_generation = 0;
    StagedBuild *m_build = nullptr;
};
