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
#include "widgets/icons.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"
#include "widgets/text_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int iconSize = 22;
}

KillSwitchBlockedBanner::KillSwitchBlockedBanner(TunnelProvider &tunnel, QWidget *parent)
    : QWidget(parent)
    , m_tunnel(&tunnel)
    , m_card(new BannerCard)
{
    setObjectName(QStringLiteral("kill_switch_blocked_banner"));
    const Theme &theme = Theme::current();
    const auto texts = AppLocalizations::of(this);
    const QColor amber = Theme::warning();
    m_card->setColors(bannerSurface(theme, withOpacity(amber, 0.12)), withOpacity(amber, 0.40));
    m_card->setShadows(bannerShadow());

    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("kill_switch_blocked_icon"));
    icon->setPixmap(Icons::pixmap(QStringLiteral("shield"), Theme::warningStrong(), iconSize,
                                  devicePixelRatioF()));
    icon->setFixedSize(iconSize, iconSize);
    auto *message = new Label(texts->killSwitchActiveBanner(), Label::Style::titleSmall);
    message->setObjectName(QStringLiteral("kill_switch_blocked_text"));
    message->setWordWrap(true);

    auto *explainButton = new TextButton(texts->whatDoesItMean());
    explainButton->setObjectName(QStringLiteral("kill_switch_what_does_it_mean"));
    explainButton->setCompact(true);
    auto *disableButton = new TextButton(texts->killSwitchTemporaryDisable());
    disableButton->setObjectName(QStringLiteral("kill_switch_disable_temporarily"));
    disableButton->setCompact(true);
    disableButton->setTone(KitButton::Tone::error);
    connect(explainButton, &QAbstractButton::clicked, this,
            [this] { startDetached(explain(), QStringLiteral("kill-switch explanation")); });
    connect(disableButton, &QAbstractButton::clicked, this, [this] {
        startDetached(confirmDisable(), QStringLiteral("kill-switch confirmation"));
    });

    const Spacing &s = theme.spacing;
    auto *row = new QHBoxLayout;
    row->setSpacing(s.md);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(message, 1);
    auto *actions = new QWidget;
    auto *flow = new FlowLayout(actions, s.xs, s.xs);
    flow->setContentsMargins(iconSize + s.md - s.sm, 0, 0, 0); // under the text, not the icon
    flow->addWidget(explainButton);
    flow->addWidget(disableButton);

    auto *column = new QVBoxLayout(m_card);
    column->setSpacing(s.xs);
    column->addLayout(row);
    column->addWidget(actions);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
}

QCoro::Task<void> KillSwitchBlockedBanner::explain()
{
    QPointer<KillSwitchBlockedBanner> self(this);
    const auto texts = AppLocalizations::of(this);
    const QList<DialogAction> actions{
        {texts->cancel(), false, DialogAction::Kind::text, QStringLiteral("dialog_cancel"), false},
        {texts->killSwitchTemporaryDisable(), true, DialogAction::Kind::text,
         QStringLiteral("dialog_disable_temporarily"), false},
    };
    // Named locals, not temporaries, around every co_await (g++ 12).
    const QString title = texts->killSwitchExplainTitle();
    const QString body = texts->killSwitchExplainBody();
    const QVariant answer = co_await KitDialog::ask(this, title, body, actions);
    if (!self || !answer.toBool())
        co_return;
    QCoro::Task<void> confirmation = confirmDisable();
    co_await std::move(confirmation);
}

QCoro::Task<void> KillSwitchBlockedBanner::confirmDisable()
{
    QPointer<KillSwitchBlockedBanner> self(this);
    const auto texts = AppLocalizations::of(this);
    ConfirmDialogTexts dialog;
    dialog.title = texts->killSwitchTemporaryDisable();
    dialog.body = texts->killSwitchTemporaryDisableConfirm();
    dialog.confirm = texts->killSwitchDisable();
    dialog.cancel = texts->cancel();
    dialog.destructive = true;
    const bool yes = co_await confirmDialog(this, dialog);
    if (!self || !yes || !m_tunnel)
        co_return;
    QCoro::Task<void> turnOff = m_tunnel->setKillSwitch(false);
    co_await std::move(turnOff);
}
