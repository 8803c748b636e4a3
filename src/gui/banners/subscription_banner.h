#pragma once

#include "controlplane/records/subscription_info.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class AccountProvider;
class BannerStrip;
class Clock;
class LinkOpener;
class StripButton;

// Warns over the connect screen that the subscription has ended or ends within a week, with
// "Renew" (and a tap anywhere on it) opening billing. It follows the account holder; nothing
// else makes it look at the time again.
class SubscriptionBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SubscriptionBanner)

public:
    static inline const QString billingReturnPath = QStringLiteral("/app/billing");

    struct Status
    {
        enum class Kind
        {
            none,
            expired,
            endingSoon
        };
        Kind kind = Kind::none;
        int daysLeft = 0; // whole days, 0 to 7, while ending soon

        bool operator==(const Status &) const = default;
    };

    SubscriptionBanner(AccountProvider &account, LinkOpener &links, const Clock &clock,
                       QWidget *parent = nullptr);

    // Ended: "expired", or past its end date; else ending soon with fewer than 8 whole days left.
    static Status statusFor(const std::optional<SubscriptionInfo> &subscription,
                            const QDateTime &now);

    Status status() const { return m_status; }
    BannerStrip *strip() const { return m_strip; }
    StripButton *renewButton() const { return m_renew; }
    QCoro::Task<void> _openBilling();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<AccountProvider> m_account;
    LinkOpener &m_links;
    const Clock &m_clock;
    BannerStrip *m_strip;
    StripButton *m_renew;
    Status m_status;
};
