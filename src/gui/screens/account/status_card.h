#pragma once

#include "controlplane/records/me_response.h"
#include "controlplane/records/subscription_info.h"
#include "widgets/ink.h"
#include "widgets/label.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class AccountProvider;
class AppLocalizations;
class Clock;
class FilledButton;
class IconLabel;
class StatusCardRow;
class TintedBox;

// Where the account stands: its subscription (plan, status, end date, renewal, billing cycle)
// or, without one, its free, trial or lapsed state, which follows the account record. Its
// button asks for the billing pages (billingRequested()).
class StatusCard final : public QWidget
{
    Q_OBJECT

public:
    // The colour a subscription is shown in.
    enum class Accent
    {
        primary,
        warning, // orange: ends within a week
        error    // cancelled or expired
    };

    // What the dates and status of a subscription mean now.
    struct Standing
    {
        // Whole days to the end, truncated towards zero (negative once it has passed).
        qint64 daysLeft = 0;
        bool cancelled = false; // a cancellation date is set
        bool expired = false;   // the status says so
        // Cancelled, or a status of "cancelled" or "expired": no renewal is coming.
        bool ended = false;
        // Not ended, and fewer than 8 whole days left.
        bool warning = false;
        Accent accent = Accent::primary;

        friend bool operator==(const Standing &, const Standing &) = default;
    };

    // The look without a subscription, first match wins: no record, on trial, lapsed, else free.
    enum class Plain
    {
        free,
        trial,
        lapsed
    };

    StatusCard(AccountProvider &account, const Clock &clock, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(StatusCard)

    void setSubscription(const std::optional<SubscriptionInfo> &subscription);
    const std::optional<SubscriptionInfo> &subscription() const { return m_subscription; }

    static Standing standingOf(const SubscriptionInfo &subscription, const QDateTime &now);
    static Plain plainOf(const std::optional<MeResponse> &me);
    // The status chip's label.
    static QString _statusLabel(const SubscriptionInfo &subscription,
                                const AppLocalizations &texts);
    // The local date as yyyy-MM-dd.
    static QString _formatDate(const QDateTime &time);
    // A count of days as the texts show it: 0 to 999.
    static int shownDays(qint64 days);
    static Ink inkOf(Accent accent);
    static Label::Tone toneOf(Accent accent);

    Standing standing() const { return m_standing; }
    Plain plain() const { return m_plain; }
    FilledButton *billingButton() const { return m_billing; }
    Label *titleLabel() const { return m_title; }
    Label *bodyLabel() const { return m_body; }
    Label *planLabel() const { return m_plan; }
    Label *statusChip() const { return m_chipText; }
    TintedBox *statusChipBox() const { return m_chip; }
    StatusCardRow *endRow() const { return m_endRow; }
    StatusCardRow *renewRow() const { return m_renewRow; }
    StatusCardRow *cycleRow() const { return m_cycleRow; }
    TintedBox *warningBox() const { return m_warning; }
    Label *warningLabel() const { return m_warningText; }

signals:
    void billingRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<AccountProvider> m_account;
    const Clock &m_clock;
    std::optional<SubscriptionInfo> m_subscription;
    Standing m_standing;
    Plain m_plain = Plain::free;

    QWidget *m_plainFace;
    IconLabel *m_plainIcon;
    Label *m_title;
    Label *m_body;

    QWidget *m_subscribedFace;
    IconLabel *m_award;
    Label *m_plan;
    TintedBox *m_chip;
    Label *m_chipText;
    StatusCardRow *m_endRow;
    StatusCardRow *m_renewRow;
    StatusCardRow *m_cycleRow;
    TintedBox *m_warning;
    IconLabel *m_warningIcon;
    Label *m_warningText;

    FilledButton *m_billing;
};
