/*
 * Builds the account tab as a scrolling column and keeps it in step with the account and support
 * providers. The constructor makes the head at once and hands the other sections to StagedBuild;
 * each stage ends in refresh(), which copies provider state into the widgets and then has
 * retranslate() set the texts. Both can run while later sections are still null, so they test the
 * pointers those sections set. Rows gather in m_rows in build order, which serves the lookup by
 * name, the focus proxy and the final focus order. A click on a row starts a detached coroutine
 * that pushes a page on the enclosing Navigator.
 */
#include "screens/account/account_screen.h"

#include "account/account_summary.h"
#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "screens/account/account_actions_card.h"
#include "screens/account/account_row.h"
#include "screens/account/auth_methods_screen.h"
#include "screens/account/devices_screen.h"
#include "screens/account/legal_links_card.h"
#include "screens/account/profile_header.h"
#include "screens/account/referral_screen.h"
#include "screens/account/referral_stats_screen.h"
#include "screens/account/sessions_screen.h"
#include "screens/account/subscription_screen.h"
#include "screens/qr/qr_link_device_screen.h"
#include "screens/signin/reading_alignment.h"
#include "screens/support/support_screen.h"
#include "screens/support/support_tickets_screen.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/badge.h"
#include "widgets/card.h"
#include "widgets/content_box.h"
#include "widgets/divider.h"
#include "widgets/icon_button.h"
#include "widgets/icon_label.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/navigator.h"
#include "widgets/section_header.h"
#include "widgets/snack_bar_host.h"
#include "widgets/staged_build.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <tuple>

namespace {
constexpr int kColumn = 720;

// Appends `row` to a card of rows, after a divider when it is not the first.
void addRow(Card *card, QWidget *row)
{
    // The count takes in dividers as well, but it is zero only for the first row. Three rows end
    // up as five items: row, divider, row, divider, row.
    if (card->body()->count() > 0)
        card->body()->addWidget(new Divider);
    card->body()->addWidget(row);
}

// A card for rows one under another (addRow), a thin divider between two rows.
Card *rowsCard()
{
    auto *card = new Card;
    const Spacing &s = Theme::current().spacing;
    card->body()->setContentsMargins(0, s.xs, 0, s.xs);
    // The body puts no space between its items, so a row has to bring its own padding, as the
    // account number row does with its layout margins.
    card->body()->setSpacing(0);
    return card;
}

// A caption over its card, as one section that shows and hides together. Each part is placed
// before it is filled: a widget moved under a new parent is styled again, all that is in it too.
QWidget *section(SectionHeader *caption, QWidget *card)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::current().spacing.sm);
    caption->setContentsMargins(0, 0, 0, 0);
    column->addWidget(caption);
    // buildLegal() passes null, because its card wants this box as parent and can only be made
    // once the box exists.
    if (card)
        column->addWidget(card);
    // The box still has no parent here; place() gives it one by inserting it into the column.
    return box;
}
} // namespace

// The scope is kept by reference and read on each refresh and by the page builders of the rows, so
// it has to outlive the screen.
AccountScreen::AccountScreen(AppScope &scope, std::function<QWidget *()> usagePage, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_usagePage(std::move(usagePage))
    , m_scroll(new QScrollArea)
    , m_content(new QWidget)
{
    setObjectName(QStringLiteral("account_tab"));
    // A plain child widget paints no background of its own. With this it is filled with the
    // palette's window colour, also when signed out and the scroll area is hidden.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    const Spacing &s = Theme::current().spacing;

    // The scroll area is placed and takes the content before anything is built in it: placed
    // afterwards, all of it would be styled again under its new parent.
    m_scroll->setObjectName(QStringLiteral("account_scroll"));
    // Lets the box follow the width of the viewport; otherwise it would keep its own size whatever
    // the window does.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A scroll area accepts the keyboard by default, which would put a stop without any control
    // into the Tab order.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    auto *box = new ContentBox(m_content, kColumn);
    // sizePolicy() returns a copy, so the flag counts only once the copy is set back. It makes the
    // layout ask for a height at the actual width, which wrapped labels need as the column
    // narrows.
    QSizePolicy policy = box->sizePolicy();
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    m_scroll->setWidget(box);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(s.lg, s.lg, s.lg, s.xxl);
    m_column->setSpacing(s.xl);
    // Has to be there before the first place(), which inserts in front of the last item. It takes
    // the spare height, so that a short column stays at the top.
    m_column->addStretch(1);

    // Either provider leads to the same full refresh. With the screen as receiver, the connections
    // end when it is destroyed.
    connect(&m_scope.account(), &AccountProvider::changed, this, &AccountScreen::refresh);
    connect(&m_scope.support(), &SupportProvider::changed, this, &AccountScreen::refresh);
    // The head of the tab comes now, the rest a section a turn.
    buildTop();
    refresh();
    // Each stage with its layout and first paint fits in a frame.
    QList<StagedBuild::Stage> stages{[this] { buildSubscription(); },
                                     [this] { buildFeatures(0); },
                                     [this] { buildFeatures(1); },
                                     [this] { buildMethods(); },
                                     [this] { buildLegal(); },
                                     [this] {
                                         buildActions();
                                     }};
    // The capture moves the old function out before the wrapper is assigned over it, so the
    // wrapper calls the build step and not itself. The refresh() after it gives the new widgets
    // their texts and visibility; without it they would stay blank until a provider next reports a
    // change.
    for (StagedBuild::Stage &stage : stages) {
        stage = [this, build = std::move(stage)] {
            build();
            refresh();
        };
    }
    // The stages hold a plain pointer to the screen, so none of them may run after it is gone.
    // Their order is the order on the page, and two of them rely on it: buildFeatures(1) on
    // buildFeatures(0), and buildActions() on all before it.
    new StagedBuild(std::move(stages), this);
}

// With a title, a card and the stretch in the column the count is 3, so the new section goes in at
// index 2 and the stretch moves to 3. The order of the calls is therefore the order on the page.
void AccountScreen::place(QWidget *section)
{
    // Above the closing stretch, after the sections built before it.
    m_column->insertWidget(m_column->count() - 1, section);
}

// Must run before the first refresh(): that method and retranslate() use the widgets made here
// without a null test, unlike those of the later stages.
void AccountScreen::buildTop()
{
    const Spacing &s = Theme::current().spacing;
    m_title = new Label(QString(), Label::Style::headlineSmall);
    m_title->setObjectName(QStringLiteral("account_title"));
    QFont bold = m_title->font();
    bold.setWeight(QFont::Bold);
    m_title->setFont(bold);
    place(m_title);

    auto *profileCard = new Card;
    place(profileCard);
    m_profile = new ProfileHeader(profileCard);
    profileCard->body()->addWidget(m_profile);

    // The account number, selectable, with the copy button at the row's end.
    m_idCaption = new SectionHeader(QString());
    m_number = new Label(QString(), Label::Style::monospace);
    m_numberHint = new Label(QString(), Label::Style::bodySmall, Label::Tone::muted);
    m_copy = new IconButton(QStringLiteral("copy"), QString(), 20);
    m_number->setObjectName(QStringLiteral("account_number"));
    // Mixes two styles: the size comes from titleMedium and the families from monospace, with a
    // heavier weight on top.
    QFont number = Label::fontFor(Label::Style::titleMedium);
    number.setFamilies(Label::fontFor(Label::Style::monospace).families());
    number.setWeight(QFont::DemiBold);
    m_number->setFont(number);
    // Selecting by mouse alone does not make the label a Tab stop; from the keyboard the number is
    // copied with the button.
    m_number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_numberHint->setWordWrap(true);
    m_copy->setObjectName(QStringLiteral("account_copy_number"));
    Card *idCard = rowsCard();
    m_idSection = section(m_idCaption, idCard);
    place(m_idSection);
    // A plain widget, not an AccountRow: it opens no page and stays out of m_rows, so row() does
    // not find it.
    auto *idRow = new QWidget;
    addRow(idCard, idRow);
    auto *idLayout = new QHBoxLayout(idRow);
    idLayout->setContentsMargins(s.lg, s.md, s.sm, s.md);
    idLayout->setSpacing(s.lg);
    idLayout->addWidget(new IconLabel(QStringLiteral("tag"), 24, Inks::muted), 0, Qt::AlignVCenter);
    auto *idTexts = new QVBoxLayout;
    // Joined to the row's layout before it is filled, so the labels get their parent at once. The
    // stretch of 1 gives the texts the spare width and pushes the copy button to the end.
    idLayout->addLayout(idTexts, 1);
    idTexts->setSpacing(s.xxs);
    idTexts->addWidget(m_number);
    idTexts->addWidget(m_numberHint);
    idLayout->addWidget(m_copy, 0, Qt::AlignVCenter);
    connect(m_copy, &IconButton::clicked, this, &AccountScreen::_copyAccountNumber);
}

void AccountScreen::buildSubscription()
{
    // The page builders run long after this function has returned, so they capture the scope's
    // address by value.
    AppScope *app = &m_scope;
    m_subscriptionCaption = new SectionHeader(QString());
    Card *card = rowsCard();
    place(section(m_subscriptionCaption, card));
    pageRow(card, QStringLiteral("credit_card"), QStringLiteral("account_subscription"),
            [app](QWidget *stack) { return new SubscriptionScreen(*app, stack); });
    pageRow(card, QStringLiteral("card_giftcard"), QStringLiteral("account_referral"),
            [app](QWidget *stack) { return new ReferralScreen(*app, stack); });
    pageRow(card, QStringLiteral("insights"), QStringLiteral("account_referral_stats"),
            [app](QWidget *stack) { return new ReferralStatsScreen(*app, stack); });
}

// Half 0 has to run first, because it creates the card to which half 1 adds its rows.
void AccountScreen::buildFeatures(int half)
{
    const Spacing &s = Theme::current().spacing;
    AppScope *app = &m_scope;
    if (half == 0) {
        m_featuresCard = rowsCard();
        place(m_featuresCard);
        // An empty std::function tests false, and calling it would throw. Without the row, row()
        // returns null for its name and retranslate() passes over it. The builder takes no parent,
        // so the stack it is offered goes unused.
        if (m_usagePage)
            pageRow(m_featuresCard, QStringLiteral("data_usage"), QStringLiteral("account_usage"),
                    [usage = m_usagePage](QWidget *) { return usage(); });
        pageRow(m_featuresCard, QStringLiteral("devices"), QStringLiteral("account_devices"),
                [app](QWidget *stack) { return new DevicesScreen(*app, stack); });
        pageRow(m_featuresCard, QStringLiteral("lock_clock"), QStringLiteral("account_sessions"),
                [app](QWidget *stack) { return new SessionsScreen(*app, stack); });
        return;
    }
    pageRow(m_featuresCard, QStringLiteral("qr_code"), QStringLiteral("account_link_device"),
            [app](QWidget *stack) {
                return new QrLinkDeviceScreen(app->account(), nullptr, {}, stack);
            });
    pageRow(m_featuresCard, QStringLiteral("support_agent"), QStringLiteral("account_support"),
            [app](QWidget *stack) { return new SupportScreen(*app, stack); });
    // The tickets row waits for its page, so it is wired apart from the others.
    auto *tickets = new AccountRow(QStringLiteral("forum"), Inks::muted, m_featuresCard);
    addRow(m_featuresCard, tickets);
    tickets->setObjectName(QStringLiteral("account_tickets"));
    // A row has one trailing slot, and a second setTrailing() would replace the first widget, so
    // the badge and the chevron share a container.
    auto *ticketsEnd = new QWidget;
    tickets->setTrailing(ticketsEnd);
    auto *ticketsEndLayout = new QHBoxLayout(ticketsEnd);
    ticketsEndLayout->setContentsMargins(0, 0, 0, 0);
    ticketsEndLayout->setSpacing(s.sm);
    m_badge = new Badge;
    m_badge->setObjectName(QStringLiteral("account_tickets_badge"));
    ticketsEndLayout->addWidget(m_badge, 0, Qt::AlignVCenter);
    ticketsEndLayout->addWidget(new IconLabel(QStringLiteral("chevron_right"), 20, Inks::muted), 0,
                                Qt::AlignVCenter);
    // A row does not react to clicks until told to; m_clickable starts out false.
    tickets->setClickable(true);
    connect(tickets, &AccountRow::clicked, this,
            [this] { startDetached(_openTickets(), QStringLiteral("[account] tickets")); });
    // pageRow() did this for the other rows of the card. Left out, the row would get no title from
    // retranslate() and no place in the focus order.
    m_rows.append(tickets);
}

void AccountScreen::buildMethods()
{
    m_methodsCaption = new SectionHeader(QString());
    Card *card = rowsCard();
    // Kept as a member because refresh() hides caption and card together when the account has no
    // login method.
    m_methodsSection = section(m_methodsCaption, card);
    place(m_methodsSection);
    // This row is not in the table of retranslate(): its subtitle is made from the account's data,
    // so it is set separately at the end there.
    m_methods = new AccountRow(QStringLiteral("lock"), Inks::muted, card);
    addRow(card, m_methods);
    m_methods->setObjectName(QStringLiteral("account_login_methods"));
    m_methods->setChevron();
    connect(m_methods, &AccountRow::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            startDetached(_open(new AuthMethodsScreen(m_scope, navigator)),
                          QStringLiteral("[account] methods"));
    });
    m_rows.append(m_methods);
}

void AccountScreen::buildLegal()
{
    m_legalCaption = new SectionHeader(QString());
    QWidget *box = section(m_legalCaption, nullptr);
    place(box);
    // Built under its section, so that its rows are styled once.
    m_legal = new LegalLinksCard(m_scope, box);
    // This is the layout section() installed, so the card lands below the caption.
    box->layout()->addWidget(m_legal);
}

void AccountScreen::buildActions()
{
    m_actions = new AccountActionsCard(m_scope, m_content);
    place(m_actions);

    // Has to be the last stage, since only now is m_rows complete and m_legal set. Tab goes from
    // the copy button through the rows in build order to the legal links and the actions.
    QList<QWidget *> order{m_copy};
    // Without as_const the loop could make the list copy its data if it is shared.
    for (AccountRow *row : std::as_const(m_rows))
        order.append(row);
    order += {m_legal, m_actions};
    orderFocus(order);
}

AccountScreen::~AccountScreen() = default;

QString AccountScreen::_summariseMethods(const MeResponse &me, const AppLocalizations &messages)
{
    // retranslate() calls summariseMethods() directly, so a change made only here would not reach
    // the row.
    return summariseMethods(me, messages);
}

AccountRow *AccountScreen::pageRow(Card *card, const QString &icon, const QString &name,
                                   std::function<QWidget *(QWidget *stack)> page)
{
    // Built in its card, so that its parts are styled once.
    auto *row = new AccountRow(icon, Inks::muted, card);
    addRow(card, row);
    row->setObjectName(name);
    row->setChevron();
    // The builder is kept in the connection and called anew for each click, so each opening gets a
    // fresh page. The navigator is looked up at the click, and without one no page is built.
    connect(row, &AccountRow::clicked, this, [this, page = std::move(page), name] {
        // Built inside the stack, the page is styled once instead of again when it is pushed.
        if (Navigator *navigator = Navigator::of(this))
            startDetached(_open(page(navigator)), QStringLiteral("[account] open ") + name);
    });
    m_rows.append(row);
    return row;
}

AccountRow *AccountScreen::row(const QString &objectName) const
{
    for (AccountRow *row : m_rows) {
        if (row->objectName() == objectName)
            return row;
    }
    // Null is an ordinary answer, given for a row whose stage has not run yet and for the usage
    // row when there is no builder. Callers have to test for it.
    return nullptr;
}

QCoro::Task<void> AccountScreen::_open(QWidget *page)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        // The caller has handed the page over and does not clean up, so a page that cannot be
        // pushed is deleted here.
        delete page;
        co_return;
    }
    auto pushed = navigator->push(page);
    // The wait lasts as long as the page is open. No member is used after it, so no guard is
    // needed for a screen deleted meanwhile, as it is in _openTickets().
    co_await std::move(pushed);
}

QCoro::Task<void> AccountScreen::_openTickets()
{
    // Turns null if the screen is destroyed while the tickets page is open. It has to be tested
    // before m_scope is used again, since that is reached through the screen.
    QPointer<AccountScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto opened = _open(new SupportTicketsScreen(m_scope, navigator));
    co_await std::move(opened);
    if (!self)
        co_return;
    // Replies read there change the badge.
    startDetached(m_scope.support().refresh(), QStringLiteral("[account] unread count"));
}

void AccountScreen::_copyAccountNumber()
{
    const std::optional<MeResponse> &me = m_scope.account().me();
    // The optional is tested before its number is read. With no number the clipboard keeps what it
    // held.
    if (!me || me->accountNumber.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(me->accountNumber);
    // A clipboard that did not take the text says nothing.
    if (clipboard->text() != me->accountNumber)
        return;
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->showMessage(AppLocalizations::current()->copied());
}

// Runs on each change of either provider and after each build stage, so it sets every state anew
// and does not rely on what an earlier run left.
void AccountScreen::refresh()
{
    AccountProvider &account = m_scope.account();
    const bool signedIn = account.session().has_value();
    m_scroll->setVisible(signedIn);
    // Hiding the scroll area takes all sections with it, so the rest can wait for the refresh that
    // finds a session again.
    if (!signedIn)
        return;
    const std::optional<MeResponse> &me = account.me();
    // A session can be there before the account's data is. Until then the profile gets empty
    // texts, a dash for the plan and 0 devices.
    m_profile->setProfile(me ? me->email : QString(), me ? me->accountNumber : QString(),
                          me ? me->plan : QStringLiteral("—"), me ? me->deviceCount : 0);
    const QString number = me ? me->accountNumber : QString();
    m_number->setText(number);
    m_idSection->setVisible(!number.isEmpty());
    // The keyboard starts at the top: the number's copy button, else the first row.
    QWidget *firstRow = m_rows.isEmpty() ? nullptr : m_rows.first();
    // With no number, the first refresh() finds m_rows empty and sets no proxy; the one after
    // buildSubscription() sets the subscription row. The list is tested first because first() must
    // not be called on an empty one.
    setFocusProxy(number.isEmpty() ? firstRow : m_copy);
    // The sections further down may not be built yet.
    if (m_methodsSection)
        m_methodsSection->setVisible(hasAnyLoginMethod(me));
    if (m_badge) {
        m_badge->setCount(m_scope.support().unreadCount());
        // A count of 0 hides the badge and leaves the chevron alone at the end of the row.
        m_badge->setVisible(m_badge->count() > 0);
    }
    // Needed even when the language is unchanged: a section just built has no texts yet, and the
    // subtitle of the login methods row depends on the account's data.
    retranslate();
}

void AccountScreen::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_title->setText(texts->account());
    // The Latin number stays on the reading side.
    m_number->setAlignment(readingAlignment());
    m_idCaption->setText(texts->accAccountId());
    m_numberHint->setText(texts->accCallSupportNumber());
    m_copy->setLabel(texts->copy());
    if (m_subscriptionCaption)
        m_subscriptionCaption->setText(texts->subscription());
    if (m_methodsCaption)
        m_methodsCaption->setText(texts->accLoginMethods());
    if (m_legalCaption)
        m_legalCaption->setText(texts->legalSection());
    // The names must match the object names given when the rows were built. A name without a row
    // is skipped silently, which covers rows still to come and the left-out usage row, but would
    // also hide a misspelt one.
    const QList<std::tuple<QString, QString, QString>> rows{
        {QStringLiteral("account_subscription"), texts->manageSubscription(),
         texts->manageSubscriptionDesc()},
        {QStringLiteral("account_referral"), texts->referralTitle(), texts->referralTileSubtitle()},
        {QStringLiteral("account_referral_stats"), texts->referralStatsTitle(),
         texts->referralStatsTileSubtitle()},
        {QStringLiteral("account_usage"), texts->statsTitle(), texts->statsTileDesc()},
        {QStringLiteral("account_devices"), texts->myDevices(), texts->myDevicesDesc()},
        {QStringLiteral("account_sessions"), texts->mySessions(), texts->mySessionsDesc()},
        {QStringLiteral("account_link_device"), texts->linkDeviceTileTitle(),
         texts->linkDeviceTileDesc()},
        {QStringLiteral("account_support"), texts->supportTitle(), texts->supportDesc()},
        {QStringLiteral("account_tickets"), texts->myTickets(), texts->myTicketsDesc()},
    };
    for (const auto &[name, title, subtitle] : rows) {
        if (AccountRow *found = row(name)) {
            found->setTitle(title);
            found->setSubtitle(subtitle);
        }
    }
    if (!m_methods)
        return;
    m_methods->setTitle(texts->accManageLoginMethods());
    const std::optional<MeResponse> &me = m_scope.account().me();
    // Without account data the row gets the words for no method.
    m_methods->setSubtitle(me ? summariseMethods(*me, *texts) : texts->accNoLoginMethods());
}

void AccountScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The direction matters as well as the language, because the number's alignment follows the
    // reading side.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        retranslate();
}
