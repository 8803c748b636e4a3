/*
 * Builds an amber warning card with two text buttons and runs their dialogs as coroutines. The
 * explanation can lead on to the confirmation, and the kill switch is turned off in one place
 * only, after a yes in confirmDisable. Either dialog may outlive the banner, so both coroutines
 * check a guarded pointer before touching a member again. The banner does not follow the tunnel's
 * state; showing and hiding it is left to its owner.
 */
#include "banners/kill_switch_blocked_banner.h"

#include "banners/banner_card.h"
#include "banners/banner_shadow.h"
#include "banners/banner_surface.h"
#include "l10n/app_localizations.h"
#include "lock/lock_provider.h" // completes the tunnel holder's inline setters
#include "routing/split_tunnel_provider.h"
#include "theme/theme.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"
#include "widgets/dialogs.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_label.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"
#include "widgets/text_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int iconSize = 22;
}

KillSwitchBlockedBanner::KillSwitchBlockedBanner(TunnelProvider &tunnel, QWidget *parent)
    : QWidget(parent)
    , m_tunnel(&tunnel)
    , m_card(new BannerCard)
    , m_message(new Label(QString(), Label::Style::titleSmall))
    , m_explain(new TextButton)
    , m_disable(new TextButton)
{
    setObjectName(QStringLiteral("kill_switch_blocked_banner"));
    m_card->setShadows(bannerShadow());

    auto *icon = new IconLabel(QStringLiteral("shield"), iconSize, Inks::warningStrong);
    icon->setObjectName(QStringLiteral("kill_switch_blocked_icon"));
    m_message->setObjectName(QStringLiteral("kill_switch_blocked_text"));
    m_message->setWordWrap(true);

    m_explain->setObjectName(QStringLiteral("kill_switch_what_does_it_mean"));
    m_explain->setCompact(true);
    m_disable->setObjectName(QStringLiteral("kill_switch_disable_temporarily"));
    m_disable->setCompact(true);
    m_disable->setTone(KitButton::Tone::error);
    // A click handler cannot await a coroutine, so both dialogs are started detached, each with a
    // name of its own.
    connect(m_explain, &QAbstractButton::clicked, this,
            [this] { startDetached(explain(), QStringLiteral("kill-switch explanation")); });
    connect(m_disable, &QAbstractButton::clicked, this, [this] {
        startDetached(confirmDisable(), QStringLiteral("kill-switch confirmation"));
    });

    const Spacing &s = Theme::current().spacing;
    auto *row = new QHBoxLayout;
    row->setSpacing(s.md);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_message, 1);
    // The flow layout moves the second button to a new line when the card is too narrow for both.
    auto *actions = new QWidget;
    auto *flow = new FlowLayout(actions, s.xs, s.xs);
    // The indent is the icon's 22 px plus the row's gap, less s.sm; with a gap of 12 and an s.sm
    // of 8 it would be 26.
    flow->setContentsMargins(iconSize + s.md - s.sm, 0, 0, 0); // under the text, not the icon
    flow->addWidget(m_explain);
    flow->addWidget(m_disable);

    auto *column = new QVBoxLayout(m_card);
    column->setSpacing(s.xs);
    column->addLayout(row);
    column->addWidget(actions);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    // Texts and colours are set through the same two methods that changeEvent uses, so a later
    // language or theme change repeats exactly this step.
    retranslate();
    restyle();
}

void KillSwitchBlockedBanner::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    m_message->setText(texts->killSwitchActiveBanner());
    m_explain->setText(texts->whatDoesItMean());
    m_disable->setText(texts->killSwitchTemporaryDisable());
}

void KillSwitchBlockedBanner::restyle()
{
    const QColor amber = Theme::warning();
    // The fill is blended with the surface colour first, while the border stays a translucent
    // amber at 40 %.
    m_card->setColors(bannerSurface(Theme::current(), withOpacity(amber, 0.12)),
                      withOpacity(amber, 0.40));
}

void KillSwitchBlockedBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::StyleChange)
        restyle();
}

QCoro::Task<void> KillSwitchBlockedBanner::explain()
{
    // The banner can be destroyed while the dialog is open. After a co_await, self must be tested
    // before this is used.
    QPointer<KillSwitchBlockedBanner> self(this);
    const auto texts = AppLocalizations::of(this);
    // The second value of each action is the answer read below: false for cancel, true for going
    // on to the confirmation.
    const QList<DialogAction> actions{
        {texts->cancel(), false, DialogAction::Kind::text, QStringLiteral("dialog_cancel"), false},
        {texts->killSwitchTemporaryDisable(), true, DialogAction::Kind::text,
         QStringLiteral("dialog_disable_temporarily"), false},
    };
    // Named locals, not temporaries, around every co_await (g++ 12).
    const QString title = texts->killSwitchExplainTitle();
    const QString body = texts->killSwitchExplainBody();
    const QVariant answer = co_await KitDialog::ask(this, title, body, actions);
    // An invalid QVariant converts to false, so an empty answer ends here just like cancel.
    if (!self || !answer.toBool())
        co_return;
    // A yes to the explanation changes nothing yet; the user is asked once more, and only that
    // answer counts.
    QCoro::Task<void> confirmation = confirmDisable();
    co_await std::move(confirmation);
}

QCoro::Task<void> KillSwitchBlockedBanner::confirmDisable()
{
    // The same guard as in explain, needed here too because the button starts this coroutine
    // directly.
    QPointer<KillSwitchBlockedBanner> self(this);
    const auto texts = AppLocalizations::of(this);
    ConfirmDialogTexts dialog;
    dialog.title = texts->killSwitchTemporaryDisable();
    dialog.body = texts->killSwitchTemporaryDisableConfirm();
    dialog.confirm = texts->killSwitchDisable();
    dialog.cancel = texts->cancel();
    dialog.destructive = true;
    const bool yes = co_await confirmDialog(this, dialog);
    // The order matters: m_tunnel is a member, so it may be read only once self is known to be
    // alive. It is checked as well because the tunnel holder can go away while the dialog is open.
    if (!self || !yes || !m_tunnel)
        co_return;
    QCoro::Task<void> turnOff = m_tunnel->setKillSwitch(false);
    co_await std::move(turnOff);
}
