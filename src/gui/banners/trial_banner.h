#pragma once

#include "banners/banner_timings.h"
#include "banners/trial_strip_rule.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AccountProvider;
class BannerDismissals;
class BannerStrip;
class LinkOpener;
class StripButton;

// The trial state over the connect screen: the time left with one next step (attach Telegram,
// confirm the e-mail address, or pay), or, once access has lapsed, a promo code or payment. Its
// state (the Telegram link state, busy, e-mail sent) lives while it is not closed: closing it
// under "trial" discards the state, and showing it again starts afresh.
class TrialBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrialBanner)

public:
    static inline const QString dismissalId = QStringLiteral("trial");
    static inline const QString billingReturnPath = QStringLiteral("/app/subscription");

    TrialBanner(AccountProvider &account, LinkOpener &links, BannerDismissals *dismissals,
                BannerTimings timings = {}, QWidget *parent = nullptr);

    TrialStripRule::Inputs inputs() const;
    TrialStripRule::Kind kind() const { return m_kind; }
    BannerStrip *strip() const { return m_strip; }
    bool busy() const { return m_busy; }
    bool emailSent() const { return m_emailSent; }
    const std::optional<TelegramLinkStatus> &telegram() const { return m_telegram; }

    QCoro::Task<void> _loadTelegram();
    QCoro::Task<void> _attachTelegram();
    QCoro::Task<void> _verifyEmail();
    QCoro::Task<void> _openBilling();
    QCoro::Task<void> _enterPromo();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void run(TrialStripRule::Action action);
    void followDismissal();
    void scheduleTelegramRecheck();
    QCoro::Task<void> recheckTelegram(quint64 life);
    void showMessage(const QString &text);
    // Still the same life of the banner: shown, and not closed since `life` began.
    bool sameLife(quint64 life) const { return !m_discarded && life == m_life; }

    QPointer<AccountProvider> m_account;
    LinkOpener &m_links;
    QPointer<BannerDismissals> m_dismissals;
    BannerTimings m_timings;
    BannerStrip *m_strip;
    QList<StripButton *> m_buttons;
    QList<TrialStripRule::Action> m_actions;
    TrialStripRule::Kind m_kind = TrialStripRule::Kind::none;

    std::optional<TelegramLinkStatus> m_telegram;
    bool m_busy = false;
    bool m_emailSent = false;
    bool m_telegramAsked = false;
    quint64 m_life = 0;
    bool m_discarded = false;
};
