/*
 * Shows the strip that TrialStripRule picks and carries out its actions. Data goes round in one
 * direction: inputs() gathers the account's facts and the banner's own flags, the rule turns them
 * into a strip, refresh() puts that on the widgets, and signals and actions change the facts and
 * refresh again. The actions are coroutines that can outlast the widget or a dismissal, so those
 * that touch the banner after a wait hold a QPointer to it and the m_life number they began with,
 * and give up when either no longer holds.
 */
#include "banners/trial_banner.h"

#include "account/account_provider.h"
#include "appearance/banner_dismissals.h"
#include "banners/banner_palette.h"
#include "banners/banner_strip.h"
#include "banners/banner_visibility.h"
#include "banners/open_billing.h"
#include "banners/promo_dialog.h"
#include "banners/strip_button.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/link_rule.h"
#include "widgets/snack_bar_host.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using Action = TrialStripRule::Action;

QString objectNameOf(Action action)
{
    // There is no default case, so a compiler can warn when an action is added without a name.
    switch (action) {
    case Action::enterPromo:
        return QStringLiteral("trial_promo");
    case Action::attachTelegram:
        return QStringLiteral("trial_attach_telegram");
    case Action::verifyEmail:
        return QStringLiteral("trial_verify_email");
    case Action::pay:
        return QStringLiteral("trial_pay");
    }
    return {};
}
} // namespace

TrialBanner::TrialBanner(AccountProvider &account, LinkOpener &links, BannerDismissals *dismissals,
                         BannerTimings timings, QWidget *parent)
    : QWidget(parent)
    , m_account(&account)
    , m_links(links)
    , m_dismissals(dismissals)
    , m_timings(timings)
    , m_strip(new BannerStrip(QStringLiteral("trial_banner_strip")))
{
    setObjectName(QStringLiteral("trial_banner"));
    // In the order they stand in: the lapsed strip offers the promo code before payment.
    m_actions = {Action::enterPromo, Action::attachTelegram, Action::verifyEmail, Action::pay};
    for (Action action : std::as_const(m_actions)) {
        // The buttons are made once and later only shown or hidden. m_buttons[i] belongs to
        // m_actions[i], and refresh() relies on the two lists keeping step.
        StripButton *button = m_strip->addButton(objectNameOf(action));
        connect(button, &QAbstractButton::clicked, this, [this, action] { run(action); });
        m_buttons.append(button);
    }
    // A tap on the strip outside its buttons counts as the payment action.
    connect(m_strip, &BannerStrip::tapped, this, [this] { run(Action::pay); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_strip);
    connect(&account, &AccountProvider::changed, this, &TrialBanner::refresh);
    if (dismissals) {
        connect(dismissals, &BannerDismissals::changed, this, &TrialBanner::followDismissal);
        // The present state is read here so that followDismissal() reacts only when it differs
        // from this one.
        m_discarded = dismissals->isHidden(dismissalId);
    }
    refresh();
}

TrialStripRule::Inputs TrialBanner::inputs() const
{
    TrialStripRule::Inputs in;
    // When the account holder is gone its facts keep their defaults, and the rule decides from
    // those.
    if (m_account) {
        in.me = m_account->me();
        in.hasSession = m_account->session().has_value();
        in.hasSubscription = m_account->subscription().has_value();
    }
    in.telegram = m_telegram;
    in.busy = m_busy;
    in.emailSent = m_emailSent;
    return in;
}

void TrialBanner::refresh()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    const TrialStripRule::Strip strip = TrialStripRule::stripFor(inputs(), *texts);
    m_kind = strip.kind;
    // The visibility is settled before the early return, since an empty strip needs no look or
    // texts.
    setBannerShown(this, m_kind != TrialStripRule::Kind::none);
    if (m_kind == TrialStripRule::Kind::none)
        return;
    // The Telegram state matters to the trial strip only: asked once per life, right after the
    // first frame that shows it.
    if (m_kind == TrialStripRule::Kind::trial && !m_telegramAsked && !m_discarded) {
        // Set before the timer fires, so that further refreshes in the meantime do not queue a
        // second request.
        m_telegramAsked = true;
        QTimer::singleShot(0, this, [this] {
            startDetached(_loadTelegram(), QStringLiteral("[trial banner] Telegram state"));
        });
    }
    const Theme &theme = Theme::current();
    m_strip->setLook(m_kind == TrialStripRule::Kind::lapsed
                         ? BannerPalette::lapsed(theme)
                         : BannerPalette::amber(QStringLiteral("hourglass"), theme));
    m_strip->setTitle(strip.title);
    m_strip->setBody(strip.body);
    for (int i = 0; i < m_actions.size(); ++i) {
        StripButton *button = m_buttons[i];
        // The rule lists only the buttons it wants, so each fixed button is looked up by its
        // action. One that is not listed is hidden and keeps its old label.
        const auto shown = std::find_if(strip.buttons.cbegin(), strip.buttons.cend(),
                                        [&](const auto &b) { return b.action == m_actions[i]; });
        button->setVisible(shown != strip.buttons.cend());
        if (shown == strip.buttons.cend())
            continue;
        button->setText(shown->label);
        button->setAccessibleName(shown->label);
        button->setEnabled(shown->enabled);
    }
    m_strip->updateButtons();
}

void TrialBanner::run(Action action)
{
    switch (action) {
    case Action::attachTelegram:
        startDetached(_attachTelegram(), QStringLiteral("[trial banner] attach Telegram"));
        break;
    case Action::verifyEmail:
        startDetached(_verifyEmail(), QStringLiteral("[trial banner] confirm e-mail"));
        break;
    case Action::pay:
        startDetached(_openBilling(), QStringLiteral("[trial banner] billing"));
        break;
    case Action::enterPromo:
        startDetached(_enterPromo(), QStringLiteral("[trial banner] promo code"));
        break;
    }
}

void TrialBanner::followDismissal()
{
    if (!m_dismissals)
        return;
    const bool hidden = m_dismissals->isHidden(dismissalId);
    // The signal may come without a change for this banner. Going on regardless would start a new
    // life on every repeat while hidden and drop the work in hand.
    if (hidden == m_discarded)
        return;
    m_discarded = hidden;
    if (hidden) {
        // Closed: what this life knew goes with it, and its pending steps no longer count.
        ++m_life;
        m_telegram.reset();
        m_busy = false;
        m_emailSent = false;
        // Cleared so that the Telegram state is asked for again once the banner is back.
        m_telegramAsked = false;
        refresh();
        return;
    }
    // Reopened: the flags were reset at closing, so the strip starts afresh from the account's
    // facts.
    refresh();
}

void TrialBanner::showMessage(const QString &text)
{
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->showMessage(text);
}

QCoro::Task<void> TrialBanner::_loadTelegram()
{
    QPointer<TrialBanner> self(this);
    const quint64 life = m_life;
    if (!m_account)
        co_return;
    QCoro::Task<std::optional<TelegramLinkStatus>> request = m_account->telegramStatus();
    const std::optional<TelegramLinkStatus> status = co_await std::move(request);
    // The pointer must be tested first, as sameLife() is a member and cannot be called on a
    // deleted banner.
    if (!self || !sameLife(life))
        co_return;
    // An answer without a status replaces the earlier one too.
    m_telegram = status;
    refresh();
}

QCoro::Task<void> TrialBanner::_attachTelegram()
{
    QPointer<TrialBanner> self(this);
    const quint64 life = m_life;
    // m_busy is shared with _verifyEmail(), so only one of the two runs at a time. It is set
    // before the first wait, which leaves no gap for a second click.
    if (m_busy || !m_account)
        co_return;
    m_busy = true;
    refresh();
    bool failed = false;
    try {
        QCoro::Task<QUrl> request = m_account->createTelegramLink();
        const QUrl link = co_await std::move(request);
        // Leaves m_busy alone: after a dismissal it has already been reset and may belong to a
        // newer action.
        if (!self || !sameLife(life))
            co_return;
        // Only a Telegram or https address leaves the client; anything else is a failure.
        if (!isOpenableLink(link, LinkScheme::https | LinkScheme::tg)) {
            openLink(m_links, link, LinkScheme::https | LinkScheme::tg); // logs the refusal
            failed = true;
        } else if (!openLink(m_links, link, LinkScheme::https | LinkScheme::tg)) {
            // A valid link that the system could not open is not counted as failed. The user gets
            // it on the clipboard, and the recheck below is still scheduled.
            const QString text = link.toString();
            QGuiApplication::clipboard()->setText(text);
            if (const auto texts = AppLocalizations::of(this))
                showMessage(texts->couldNotOpenBrowser(text));
        }
    } catch (...) {
        failed = true;
    }
    // Tested again because an exception from the wait skips the check inside the try block.
    if (!self || !sameLife(life))
        co_return;
    if (failed) {
        if (const auto texts = AppLocalizations::of(this))
            showMessage(texts->trialTelegramLinkFailed());
    } else {
        scheduleTelegramRecheck();
    }
    m_busy = false;
    refresh();
}

void TrialBanner::scheduleTelegramRecheck()
{
    // The number is taken when the timer is set, not when it fires, so a banner closed in between
    // drops the check. As the timer's context object, a deleted banner cancels it altogether.
    const quint64 life = m_life;
    QTimer::singleShot(m_timings.telegramRecheck, this, [this, life] {
        if (sameLife(life))
            startDetached(recheckTelegram(life), QStringLiteral("[trial banner] Telegram check"));
    });
}

QCoro::Task<void> TrialBanner::recheckTelegram(quint64 life)
{
    QPointer<TrialBanner> self(this);
    if (!m_account)
        co_return;
    // The account is fetched first and the Telegram state after it. _loadTelegram() notes the life
    // anew, so the one passed in has to be checked before it starts.
    QCoro::Task<void> refreshMe = m_account->refreshMe();
    co_await std::move(refreshMe);
    if (!self || !sameLife(life))
        co_return;
    QCoro::Task<void> load = _loadTelegram();
    co_await std::move(load);
}

QCoro::Task<void> TrialBanner::_verifyEmail()
{
    QPointer<TrialBanner> self(this);
    const quint64 life = m_life;
    // Copied before the wait, since the account's data may change during it. Without an account or
    // a profile it is empty and nothing is sent.
    const QString email = m_account && m_account->me() ? m_account->me()->email : QString();
    if (email.isEmpty() || m_busy)
        co_return;
    m_busy = true;
    refresh();
    bool sent = false;
    try {
        QCoro::Task<void> request = m_account->resendVerification(email);
        co_await std::move(request);
        // Reached only if the request did not throw. The empty handler below leaves this false,
        // and that is what leads to the failure message.
        sent = true;
    } catch (...) {
    }
    if (!self || !sameLife(life))
        co_return;
    if (sent) {
        // Lasts until the banner is closed; followDismissal() resets it with the rest.
        m_emailSent = true;
    } else if (const auto texts = AppLocalizations::of(this)) {
        showMessage(texts->trialVerifyEmailFailed());
    }
    // Cleared before the refresh, because inputs() passes the flag to the rule that decides on the
    // buttons.
    m_busy = false;
    refresh();
}

QCoro::Task<void> TrialBanner::_openBilling()
{
    if (!m_account)
        co_return;
    // With the default notice the failure message appears even if the banner is dismissed while
    // the browser is being asked.
    QCoro::Task<void> open = openBilling(this, *m_account, m_links, billingReturnPath);
    co_await std::move(open);
}

QCoro::Task<void> TrialBanner::_enterPromo()
{
    if (!m_account)
        co_return;
    // Nothing is left to do once it closes: PromoDialog itself starts the account refreshes after
    // a redeemed code.
    QCoro::Task<void> dialog = PromoDialog::ask(this, *m_account);
    co_await std::move(dialog);
}

void TrialBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Titles and labels depend on the language and the look on the theme; refresh() sets them all
    // anew.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::StyleChange)
        refresh();
}
