/*
 * Builds a scrolling column once and then keeps it in step with the policy holder: a change signal
 * runs refresh(), which reads the holder again and adjusts the mode, the note and both card lists.
 * User actions go the other way, through detached coroutines that call the holder, the tunnel or
 * the navigator. retranslate() writes only the view's own texts, so a language change leaves the
 * cards in place. A coroutine can outlive the view, so those that use it after a wait hold a
 * QPointer and check it first.
 */
#include "screens/routes/policies_view.h"

#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "routing/policy_provider.h"
#include "routing/policy_view_rules.h"
#include "screens/routes/app_rules_row.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/platform_list_card.h"
#include "screens/routes/policy_edits.h"
#include "screens/routes/policy_rules_screen.h"
#include "screens/routes/route_colors.h"
#include "screens/routes/user_list_card.h"
#include "theme/theme.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"
#include "widgets/content_box.h"
#include "widgets/dialogs.h"
#include "widgets/flow_layout.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/navigator.h"
#include "widgets/segmented_button.h"
#include "widgets/snack_bar_host.h"
#include "widgets/text_button.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {
constexpr int kColumn = 640;

// The explanation's card: the card surface with a green stripe along its leading edge.
class StripedCard final : public QWidget
{
public:
    StripedCard() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.radii.card,
                            theme.radii.card);
        p.fillPath(card, theme.card);
        // The stripe is a plain rectangle; the clip cuts it to the card's rounded corners.
        p.setClipPath(card);
        // In a right-to-left layout the leading edge is on the right: a card 300 wide gets its
        // stripe from x 297.
        const int x = layoutDirection() == Qt::RightToLeft ? width() - 3 : 0;
        p.fillRect(QRect(x, 0, 3, height()), RouteColors::selected());
    }
};

// The mark takes its colour from the theme role, so a switch of brightness redraws it.
Label *legendEntry(QLayout *row, const QString &icon, Ink ink, Label::Tone tone)
{
    // The box has no parent here; adding it to the row's layout hands it to the widget that owns
    // the layout. Only the text is returned, since it is the part that retranslate() has to reach
    // later.
    auto *box = new QWidget;
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto *mark = new IconMark(icon, 16);
    mark->setInk(ink);
    auto *text = new Label({}, Label::Style::labelMedium, tone);
    line->addWidget(mark);
    line->addWidget(text);
    row->addWidget(box);
    return text;
}
} // namespace

PoliciesView::PoliciesView(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_intro(new Label({}, Label::Style::bodyMedium))
    , m_modes(new SegmentedButton({QString(), QString()}))
    , m_directNote(new QWidget)
    , m_directText(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
    , m_platformHeader(new Label({}, Label::Style::titleSmall, Label::Tone::muted))
    , m_platformColumn(new QVBoxLayout)
    , m_mineHeader(new Label({}, Label::Style::titleSmall, Label::Tone::muted))
    , m_create(new TextButton)
    , m_userColumn(new QVBoxLayout)
    , m_noRules(new Label({}, Label::Style::bodyMedium, Label::Tone::muted))
    , m_appRules(new AppRulesRow(scope.splitTunnel()))
{
    setObjectName(QStringLiteral("policies_view"));
    // Opening the view is what creates the policy holder.
    PolicyProvider &policy = m_scope.policy();
    const Spacing &s = Theme::current().spacing;

    m_intro->setObjectName(QStringLiteral("policies_intro"));
    m_intro->setWordWrap(true);
    m_intro->setTextFormat(Qt::RichText);
    // A wrapped rich text asks for the width of its longest line; the column decides instead.
    QSizePolicy introPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A newly made size policy does not carry the height-for-width flag that word wrap relies on.
    // Without it the layout would not ask how tall the text gets at the column's width, and
    // wrapped lines could be cut off.
    introPolicy.setHeightForWidth(true);
    m_intro->setSizePolicy(introPolicy);
    auto *intro = new StripedCard;
    auto *introColumn = new QVBoxLayout(intro);
    introColumn->setContentsMargins(s.lg, s.md, s.lg, s.md);
    introColumn->addWidget(m_intro);

    m_modes->setObjectName(QStringLiteral("policies_mode"));
    m_directNote->setObjectName(QStringLiteral("policies_direct_note"));
    m_directText->setObjectName(QStringLiteral("policies_direct_text"));
    m_directText->setWordWrap(true);
    m_directText->setContentsMargins(s.xs, 0, s.xs, 0);
    auto *warning = new IconMark(QStringLiteral("warning"), 18);
    warning->setColor(RouteColors::slow());
    auto *note = new QHBoxLayout(m_directNote);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(s.sm);
    note->addWidget(warning, 0, Qt::AlignTop);
    note->addWidget(m_directText, 1);

    m_platformHeader->setObjectName(QStringLiteral("policies_platform_header"));
    m_platformColumn->setSpacing(s.sm);
    m_mineHeader->setObjectName(QStringLiteral("policies_mine_header"));
    m_create->setObjectName(QStringLiteral("policies_create_list"));
    m_create->setCompact(true);
    auto *mine = new QHBoxLayout;
    mine->addWidget(m_mineHeader, 1);
    mine->addWidget(m_create);
    m_userColumn->setSpacing(s.sm);
    m_noRules->setObjectName(QStringLiteral("policies_no_rules"));
    m_noRules->setWordWrap(true);
    m_noRules->setAlignment(Qt::AlignCenter);
    m_noRules->setContentsMargins(s.xs, 0, s.xs, 0);

    auto *legendBox = new QWidget;
    legendBox->setObjectName(QStringLiteral("policies_legend"));
    auto *legend = new FlowLayout(legendBox, s.lg, s.sm);
    legend->setContentsMargins(0, 0, 0, 0);
    // The order is fixed: retranslate() fills these by index, with 0 for via VPN, 1 for direct and
    // 2 for block.
    m_legend = {
        legendEntry(legend, QStringLiteral("globe"), Inks::onSurface, Label::Tone::normal),
        legendEntry(legend, QStringLiteral("open_in_new"), Inks::muted, Label::Tone::muted),
        legendEntry(legend, QStringLiteral("visibility_off"), Inks::error, Label::Tone::error)};

    auto *column = new QWidget;
    auto *list = new QVBoxLayout(column);
    list->setContentsMargins(s.lg, s.sm, s.lg, s.xxl);
    list->setSpacing(s.md);
    list->addWidget(intro);
    list->addWidget(m_modes);
    list->addWidget(m_directNote);
    list->addWidget(m_platformHeader);
    list->addLayout(m_platformColumn);
    list->addLayout(mine);
    list->addLayout(m_userColumn);
    list->addWidget(m_noRules);
    list->addWidget(m_appRules);
    list->addWidget(legendBox);
    // Takes up the spare height, so a short column stays packed at the top of a tall window.
    list->addStretch(1);
    auto *box = new ContentBox(column, kColumn);
    // sizePolicy() returns a copy, so the changed one has to be set back. The flag says that the
    // box's height depends on the width the scroll area gives it, which holds for a column of
    // wrapped texts.
    QSizePolicy policyHint = box->sizePolicy();
    policyHint.setHeightForWidth(true);
    box->setSizePolicy(policyHint);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("policies_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(box);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Segment 1 is direct-all and segment 0 tunnel-all; refresh() and the labels in retranslate()
    // rely on the same order.
    connect(m_modes, &SegmentedButton::selectionChanged, this, [this](int index) {
        startDetached(_changeMode(index == 1), QStringLiteral("[policies] mode"));
    });
    connect(m_create, &QPushButton::clicked, this,
            [this] { startDetached(_createList(), QStringLiteral("[policies] new list")); });
    connect(&policy, &PolicyProvider::changed, this, &PoliciesView::refresh);
    connect(&scope.splitTunnel(), &SplitTunnelProvider::changed, this, &PoliciesView::refresh);
    retranslate();
    refresh();
    // After the first frame: the status, so the categories are fresh.
    QPointer<PoliciesView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            startDetached(self->m_scope.policy().refresh(), QStringLiteral("[policies] status"));
    });
}

// Cards are matched to data by position, not by identity. Each list first grows or shrinks at its
// end, then every card is given its entry again: going from three categories to five adds two
// cards and sets all five. This keeps existing widgets, and with them focus and scroll position,
// across an update.
void PoliciesView::refresh()
{
    PolicyProvider &policy = m_scope.policy();
    const bool direct = policy.isDirectAllMode();
    m_modes->setSelectedIndex(direct ? 1 : 0);
    m_directNote->setVisible(direct);
    const PolicyStatus &status = policy.status();
    bool added = false;
    while (m_platform.size() < status.categories.size()) {
        auto *card = new PlatformListCard;
        // The card is captured rather than its category, because a later refresh can put another
        // category on the same card; the tap reads the one shown at that moment.
        connect(card, &QAbstractButton::clicked, this, [this, card] {
            startDetached(openCategory(card->category()), QStringLiteral("[policies] open"));
        });
        connect(card, &PlatformListCard::switchRequested, this,
                [this](const QString &code, bool enabled) {
                    // Only the request is sent from here. The card has already put its switch
                    // back, and it moves when refresh() hands the card a category with the new
                    // state.
                    startDetached(m_scope.policy().setCategoryEnabled(code, enabled),
                                  QStringLiteral("[policies] category switch"));
                });
        m_platformColumn->addWidget(card);
        m_platform.append(card);
        added = true;
    }
    // Deleting a card also takes it out of its layout, and takeLast() drops the pointer in the
    // same step, so the list keeps no dangling entry.
    while (m_platform.size() > status.categories.size())
        delete m_platform.takeLast();
    for (qsizetype i = 0; i < status.categories.size(); ++i)
        m_platform.at(i)->setCategory(status.categories.at(i));
    m_platformHeader->setVisible(!status.categories.isEmpty());

    const QStringList lists = policy.userLists();
    const QSet<QString> conflicting = policy.conflictingValues();
    while (m_user.size() < lists.size()) {
        auto *card = new UserListCard;
        connect(card, &QAbstractButton::clicked, this, [this, card] {
            startDetached(openList(card->listName()), QStringLiteral("[policies] open"));
        });
        m_userColumn->addWidget(card);
        m_user.append(card);
        added = true;
    }
    while (m_user.size() > lists.size())
        delete m_user.takeLast();
    for (qsizetype i = 0; i < lists.size(); ++i)
        m_user.at(i)->setList(lists.at(i), policy.rulesInList(lists.at(i)), conflicting);
    m_noRules->setVisible(PolicyViewRules::showsNoRules(status, policy.personal()));
    // A new widget joins the end of the focus chain, so a category card added late would be
    // reached after the user's lists. The order is therefore set again from the modes through the
    // categories and the create button to the lists. Removing cards leaves the order of the rest
    // intact, so that needs no pass.
    if (added) {
        QList<QWidget *> parts{m_modes};
        for (PlatformListCard *card : std::as_const(m_platform))
            parts.append(card);
        parts.append(m_create);
        for (UserListCard *card : std::as_const(m_user))
            parts.append(card);
        orderFocus(parts);
    }
}

// Runs in a fixed order: confirm if needed, store the mode, then restart the tunnel. Only the step
// to direct-all asks first; going back to tunnel-all is applied at once.
QCoro::Task<void> PoliciesView::_changeMode(bool directAll)
{
    QPointer<PoliciesView> self(this);
    PolicyProvider &policy = m_scope.policy();
    // Choosing the mode already in force ends here, with no dialog and no reconnect.
    if (directAll == policy.isDirectAllMode())
        co_return;
    if (directAll) {
        const auto texts = AppLocalizations::of(this);
        if (!texts)
            co_return;
        ConfirmDialogTexts ask{texts->rtModeWarnTitle(), texts->rtModeWarnBody(),
                               texts->rtModeWarnConfirm(), texts->cancel()};
        QCoro::Task<bool> asking = confirmDialog(this, ask);
        const bool confirmed = co_await std::move(asking);
        // The view may have been closed while the dialog was open, so the pointer is checked
        // before any member is used.
        if (!self)
            co_return;
        if (!confirmed) {
            // The user's tap has already moved the segment while the holder still has the old
            // mode. Nothing changed there that would signal an update, so the view is refreshed by
            // hand to move the segment back.
            refresh();
            co_return;
        }
    }
    QCoro::Task<void> setting = policy.setRoutingMode(directAll ? QStringLiteral("direct_all")
                                                                : QStringLiteral("tunnel_all"));
    co_await std::move(setting);
    if (!self)
        co_return;
    QCoro::Task<void> reconnecting = _reconnectForMode();
    co_await std::move(reconnecting);
}

// Restarts only a tunnel that is up or coming up; in any other state there is no session to
// restart. After the first wait just the local tunnel reference is used and no member, so the view
// may close in the meantime.
QCoro::Task<void> PoliciesView::_reconnectForMode()
{
    TunnelProvider &tunnel = m_scope.tunnel();
    const TunnelState state = tunnel.state();
    if (state != TunnelState::connected && state != TunnelState::connecting)
        co_return;
    const auto texts = AppLocalizations::of(this);
    // The message is optional: with no host or no texts it is left out and the reconnect still
    // goes ahead.
    if (SnackBarHost *host = SnackBarHost::of(this); host && texts)
        host->showMessage(texts->reconnectingApply(), 2s);
    QCoro::Task<void> stopping = tunnel.disconnect();
    // The stop is awaited in full before the start is asked for, so the two do not overlap.
    co_await std::move(stopping);
    QCoro::Task<void> starting = tunnel.connect();
    co_await std::move(starting);
}

QCoro::Task<void> PoliciesView::_createList()
{
    QPointer<PoliciesView> self(this);
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        co_return;
    QCoro::Task<std::optional<QString>> asking = promptListName(this, texts->rtListCreate());
    const std::optional<QString> name = co_await std::move(asking);
    // No name means that the prompt was cancelled or held nothing but blanks, and no list is
    // created.
    if (!self || !name)
        co_return;
    QCoro::Task<PolicyProvider::Result> creating = m_scope.policy().createList(*name);
    const PolicyProvider::Result result = co_await std::move(creating);
    // A result that tests false ends quietly; one that tests true brings up the message that the
    // name is taken.
    if (!self || !result)
        co_return;
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->showMessage(texts->rtListNameTaken());
}

// The category is taken by value, so the coroutine has its own copy while refresh() may rewrite or
// delete the card it came from. The screen is created only once a navigator is found, so none is
// left without an owner.
QCoro::Task<void> PoliciesView::openCategory(PolicyCategory category)
{
    if (Navigator *navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> pushing =
            navigator->push(new PolicyRulesScreen(m_scope, std::move(category)));
        co_await std::move(pushing);
    }
}

QCoro::Task<void> PoliciesView::openList(QString list)
{
    if (Navigator *navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> pushing = navigator->push(new PolicyRulesScreen(m_scope, list));
        co_await std::move(pushing);
    }
}

void PoliciesView::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    // The label shows rich text, so both translations are escaped: a less-than sign in one of them
    // appears as a character instead of opening a tag.
    m_intro->setText(QStringLiteral("<b>") + texts->rtTrafficRulesTitle().toHtmlEscaped() +
                     QStringLiteral("</b>") + texts->rtTrafficRulesBody().toHtmlEscaped());
    m_modes->setLabels({texts->rtModeTunnelAll(), texts->rtModeDirectAll()});
    m_directText->setText(texts->rtModeDirectAllActive());
    m_platformHeader->setText(texts->rtListsPlatform());
    m_mineHeader->setText(texts->rtListsMine());
    m_create->setText(texts->rtListCreate());
    m_noRules->setText(texts->rtNoRules());
    m_legend.at(0)->setText(texts->rtViaVpn());
    m_legend.at(1)->setText(texts->rtDirect());
    m_legend.at(2)->setText(texts->rtBlock());
}

void PoliciesView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The page's focus goes on to the chosen mode; a proxy would reorder the segments' stops.
    if (QAbstractButton *mode = m_modes->segment(m_modes->selectedIndex()))
        mode->setFocus(event->reason());
}

void PoliciesView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The platform cards get the same event and rewrite their own texts, so they are not visited
    // here.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
