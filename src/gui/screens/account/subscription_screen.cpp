#include "screens/account/subscription_screen.h"

#include "app/app_scope.h"
#include "banners/open_billing.h"
#include "l10n/app_localizations.h"
#include "screens/account/invite_code_card.h"
#include "screens/account/payments_card.h"
#include "screens/account/promo_card.h"
#include "screens/account/status_card.h"
#include "screens/support/pull_to_refresh.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/content_box.h"
#include "widgets/icon_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/progress_indicator.h"
#include "widgets/staged_build.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int kColumn = 640;
} // namespace

SubscriptionScreen::SubscriptionScreen(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_appBar(new AppBar(QString()))
    , m_reload(new IconButton(QStringLiteral("refresh"), QString(), 22))
    , m_body(new QStackedWidget)
    , m_progress(new ProgressIndicator(36))
    , m_scroll(new QScrollArea)
    , m_pull(nullptr)
{
    setObjectName(QStringLiteral("subscription_screen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    const Spacing &s = Theme::current().spacing;

    m_appBar->setObjectName(QStringLiteral("subscription_app_bar"));
    m_appBar->setBackLabel(QString());
    m_reload->setObjectName(QStringLiteral("subscription_reload"));
    m_appBar->addAction(m_reload);

    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    m_progress->setObjectName(QStringLiteral("subscription_progress"));
    loadingColumn->addWidget(m_progress, 0, Qt::AlignCenter);

    auto *column = new QWidget;
    m_cards = new QVBoxLayout(column);
    m_cards->setContentsMargins(s.lg, s.sm, s.lg, s.xxl);
    m_cards->setSpacing(s.md);
    m_cards->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("subscription_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto *box = new ContentBox(column, kColumn);
    // The scroll area sizes a page by its height for the width only when the policy says so;
    // wrapped texts in a taller script would otherwise be squeezed.
    QSizePolicy policy = box->sizePolicy();
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    // Placed before the cards are built in it, so that they are styled once.
    m_scroll->setWidget(box);
    m_pull = new PullToRefresh(m_scroll);

    m_body->addWidget(loading);
    m_body->addWidget(m_scroll);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    outer->addWidget(m_body, 1);

    const auto again = [this] {
        startDetached(_refresh(), QStringLiteral("[subscription] reload"));
    };
    connect(m_reload, &IconButton::clicked, this, again);
    connect(m_pull, &PullToRefresh::pulled, this, again);
    if (QWidget *back = m_appBar->findChild<IconButton *>(QStringLiteral("back_button")))
        setFocusProxy(back);
    retranslate();
    // The page opens on its progress while it loads: the cards come a turn each behind it.
    m_build = new StagedBuild(
        {[this] {
             m_status = new StatusCard(m_scope.account(), m_scope.clock());
             place(m_status);
             connect(m_status, &StatusCard::billingRequested, this, [this] {
                 startDetached(_openCabinet(), QStringLiteral("[subscription] billing"));
             });
         },
         [this] {
             m_promo = new PromoCard(m_scope.account(), [this] { return _refresh(); });
             place(m_promo);
         },
         [this] {
             m_invite = new InviteCodeCard(m_scope.account(), [this] { return _refresh(); });
             place(m_invite);
         },
         [this] {
             m_payments = new PaymentsCard;
             place(m_payments);
             orderFocus({m_appBar, m_status, m_promo, m_invite, m_payments});
         }},
        this);
    refresh();
    startDetached(_load(), QStringLiteral("[subscription] load"));
}

void SubscriptionScreen::place(QWidget *card)
{
    // Above the closing stretch, after the cards built before it.
    m_cards->insertWidget(m_cards->count() - 1, card);
}

SubscriptionScreen::~SubscriptionScreen() = default;

QCoro::Task<void> SubscriptionScreen::_load()
{
    const quint64 mine = ++m_generation;
    // A reload hides the cards for a moment; the keyboard comes back where it was.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (focused && !m_scroll->isAncestorOf(focused))
        focused = nullptr;
    m_loading = true;
    refresh();
    QPointer<SubscriptionScreen> self(this);
    AccountProvider &account = m_scope.account();
    // None of these fails: each ends with the old record, no subscription or no payments.
    QCoro::Task<void> me = account.refreshMe();
    co_await std::move(me);
    if (!self)
        co_return;
    QCoro::Task<void> subscription = account.refreshSubscription();
    co_await std::move(subscription);
    if (!self)
        co_return;
    QCoro::Task<QList<PaymentRecord>> listing = account.listPayments();
    QList<PaymentRecord> payments = co_await std::move(listing);
    if (!self || mine != self->m_generation)
        co_return;
    self->m_data = SubData{account.subscription(), std::move(payments)};
    self->m_loading = false;
    self->refresh();
    if (focused && focused->isVisible() && focused->isEnabled())
        focused->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> SubscriptionScreen::_refresh()
{
    QCoro::Task<void> loading = _load();
    co_await std::move(loading);
}

QCoro::Task<void> SubscriptionScreen::_openCabinet()
{
    QCoro::Task<void> billing = openBilling(this, m_scope.account(), m_scope.links(),
                                            billingReturnPath, BillingNotice::whileShown);
    co_await std::move(billing);
}

void SubscriptionScreen::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_appBar->setTitle(texts->subscription());
    m_appBar->setBackLabel(texts->wizardBack());
    m_reload->setLabel(texts->ticketsRefresh());
    m_progress->setAccessibleName(texts->subscription());
}

void SubscriptionScreen::refresh()
{
    m_body->setCurrentIndex(m_loading ? 0 : 1);
    m_pull->setEnabled(!m_loading);
    m_reload->setEnabled(!m_loading);
    if (m_loading)
        return;
    // A load that ends before the cards are all built shows them all at once.
    m_build->finish();
    // A load that found nothing shows as no subscription and no payments.
    const SubData data = m_data.value_or(SubData{});
    m_status->setSubscription(data.sub);
    m_invite->setVisible(data.payments.isEmpty());
    m_payments->setPayments(data.payments);
}

void SubscriptionScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
