#pragma once

#include "controlplane/records/payment_record.h"
#include "controlplane/records/subscription_info.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class AppBar;
class AppScope;
class IconButton;
class InviteCodeCard;
class PaymentsCard;
class ProgressIndicator;
class PromoCard;
class PullToRefresh;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StagedBuild;
class StatusCard;

// Where the account stands with the service: the subscription or the free, trial or lapsed
// state, promo and invite codes, and the latest payments. Plans are bought on the web site,
// which the page opens signed in through the billing hand-off. Pulling the page down (or
// Refresh) and every redeemed code load it again; the cards stay in place across a reload, so
// that what a redemption said stays on screen. The cards are built over the page's first turns,
// behind its progress (StagedBuild); they are null until then, and all there once a load ends.
class SubscriptionScreen final : public QWidget
{
    Q_OBJECT

public:
    static inline const QString billingReturnPath = QStringLiteral("/app/subscription");

    // What one load found: the subscription (none when there is none or its fetch failed) and
    // the payments as served.
    struct SubData
    {
        std::optional<SubscriptionInfo> sub;
        QList<PaymentRecord> payments;
    };

    explicit SubscriptionScreen(AppScope &scope, QWidget *parent = nullptr);
    ~SubscriptionScreen() override;
    Q_DISABLE_COPY_MOVE(SubscriptionScreen)

    bool loading() const { return m_loading; }
    const std::optional<SubData> &data() const { return m_data; }
    StatusCard *statusCard() const { return m_status; }
    PromoCard *promoCard() const { return m_promo; }
    InviteCodeCard *inviteCard() const { return m_invite; }
    PaymentsCard *paymentsCard() const { return m_payments; }
    PullToRefresh *pull() const { return m_pull; }

    // Begins a load; completes when it has ended. The newest load begun is the one shown.
    QCoro::Task<void> _load();
    // Shows the progress at once and loads again.
    QCoro::Task<void> _refresh();
    // The billing hand-off with this page's return path.
    QCoro::Task<void> _openCabinet();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refresh();
    void place(QWidget *card);

    AppScope &m_scope;
    AppBar *m_appBar;
    IconButton *m_reload;
    QStackedWidget *m_body;
    ProgressIndicator *m_progress;
    QScrollArea *m_scroll;
    PullToRefresh *m_pull;
    QVBoxLayout *m_cards = nullptr;
    StagedBuild *m_build = nullptr;
    StatusCard *m_status = nullptr;
    PromoCard *m_promo = nullptr;
    InviteCodeCard *m_invite = nullptr;
    PaymentsCard *m_payments = nullptr;
    bool m_loading = true;
    std::optional<SubData> m_data;
    quint64 m_generation = 0;
};
