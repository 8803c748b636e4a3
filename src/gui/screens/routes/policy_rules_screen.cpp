/*
 * Shows the rules of one personal list for editing, or those of a platform category as a read-only
 * page; whether m_category is set decides the form once, at construction. Loading, searching,
 * scrolling and edits change the state, then refresh() turns that state into rows and showTiles()
 * fits the tile widgets to them. The personal form reads its rows from PolicyProvider on each
 * refresh and follows its changed signal, while the category form keeps the last page that _load()
 * fetched. The actions are coroutines, so those that touch the screen after a wait first check
 * that it still exists.
 */
#include "screens/routes/policy_rules_screen.h"

#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "routing/policy_provider.h"
#include "routing/policy_view_rules.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/policy_edits.h"
#include "theme/theme.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/content_box.h"
#include "widgets/dialogs.h"
#include "widgets/filled_button.h"
#include "widgets/icon_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/navigator.h"
#include "widgets/progress_indicator.h"
#include "widgets/snack_bar_host.h"
#include "widgets/text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int kColumn = 640;
} // namespace

// Personal form: m_category stays empty, so platformForm() is false. The list name may be empty;
// such a list gets no rename or delete button.
PolicyRulesScreen::PolicyRulesScreen(AppScope &scope, QString list, QWidget *parent)
    : PolicyRulesScreen(scope, std::move(list), std::nullopt, parent)
{
}

// Category form: m_list stays empty, and the category supplies the title, the description and the
// code that _load() asks for.
PolicyRulesScreen::PolicyRulesScreen(AppScope &scope, PolicyCategory category, QWidget *parent)
    : PolicyRulesScreen(scope, QString(), std::optional(std::move(category)), parent)
{
}

// Builds the content widgets for both forms and leaves it to refresh() to show or hide them. The
// app bar buttons are made per form, so the pointers to the other form's buttons stay null and
// need a check before use. Texts start empty because retranslate() fills them in.
PolicyRulesScreen::PolicyRulesScreen(AppScope &scope, QString list,
                                     std::optional<PolicyCategory> category, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_list(std::move(list))
    , m_category(std::move(category))
    , m_appBar(new AppBar(QString()))
    , m_body(new QStackedWidget)
    , m_progress(new ProgressIndicator(36))
    , m_scroll(new QScrollArea)
    , m_description(new Label({}, Label::Style::bodyMedium, Label::Tone::muted))
    , m_readOnly(new QWidget)
    , m_readOnlyText(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
    , m_notice(new Label({}, Label::Style::bodyMedium, Label::Tone::muted))
    , m_shown(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
    , m_search(new TextField)
    , m_tileColumn(new QVBoxLayout)
    , m_emptyAdd(new FilledButton)
{
    setObjectName(QStringLiteral("policy_rules_screen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    const Spacing &s = Theme::current().spacing;
    m_appBar->setObjectName(QStringLiteral("policy_rules_app_bar"));
    m_appBar->setBackLabel(QString());
    QFont bold = m_appBar->title()->font();
    bold.setWeight(QFont::Bold);
    m_appBar->title()->setFont(bold);
    if (platformForm()) {
        m_reload = new IconButton(QStringLiteral("refresh"), QString(), 22);
        m_reload->setObjectName(QStringLiteral("policy_rules_reload"));
        m_appBar->addAction(m_reload);
        connect(m_reload, &QAbstractButton::clicked, this,
                [this] { startDetached(_load(), QStringLiteral("[rules] reload")); });
    } else {
        m_add = new IconButton(QStringLiteral("tag"), QString(), 22);
        m_add->setObjectName(QStringLiteral("policy_rules_add"));
        m_appBar->addAction(m_add);
        connect(m_add, &QAbstractButton::clicked, this,
                [this] { startDetached(_edit(std::nullopt), QStringLiteral("[rules] add")); });
        if (!m_list.isEmpty()) {
            m_rename = new IconButton(QStringLiteral("settings"), QString(), 22);
            m_rename->setObjectName(QStringLiteral("policy_rules_rename"));
            m_delete = new IconButton(QStringLiteral("delete"), QString(), 22);
            m_delete->setObjectName(QStringLiteral("policy_rules_delete"));
            m_appBar->addAction(m_rename);
            m_appBar->addAction(m_delete);
            connect(m_rename, &QAbstractButton::clicked, this,
                    [this] { startDetached(_rename(), QStringLiteral("[rules] rename")); });
            connect(m_delete, &QAbstractButton::clicked, this,
                    [this] { startDetached(_delete(), QStringLiteral("[rules] delete")); });
        }
    }

    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    m_progress->setObjectName(QStringLiteral("policy_rules_progress"));
    loadingColumn->addWidget(m_progress, 0, Qt::AlignCenter);

    m_description->setObjectName(QStringLiteral("policy_rules_description"));
    m_description->setWordWrap(true);
    m_description->setContentsMargins(s.xs, 0, s.xs, 0);
    auto *lock = new IconMark(QStringLiteral("lock"), 16);
    auto *lockRow = new QHBoxLayout(m_readOnly);
    lockRow->setContentsMargins(0, 0, 0, 0);
    lockRow->setSpacing(s.sm);
    lockRow->addWidget(lock);
    lockRow->addWidget(m_readOnlyText, 1);
    m_notice->setObjectName(QStringLiteral("policy_rules_notice"));
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setContentsMargins(s.xs, s.xl, s.xs, 0);
    m_shown->setObjectName(QStringLiteral("policy_rules_shown"));
    m_search->setObjectName(QStringLiteral("policy_rules_search"));
    m_search->setClearButtonEnabled(true);
    m_emptyAdd->setObjectName(QStringLiteral("policy_rules_empty_add"));
    m_emptyAdd->setIconName(QStringLiteral("tag"));
    m_tileColumn->setSpacing(s.sm);

    auto *column = new QWidget;
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(s.lg, s.sm, s.lg, s.xxl);
    rows->setSpacing(s.md);
    rows->addWidget(m_description);
    rows->addWidget(m_readOnly);
    rows->addWidget(m_notice);
    rows->addWidget(m_emptyAdd, 0, Qt::AlignHCenter);
    rows->addWidget(m_shown);
    rows->addWidget(m_search);
    rows->addLayout(m_tileColumn);
    rows->addStretch(1);
    auto *box = new ContentBox(column, kColumn);
    // The description and the notice wrap, so the content grows taller as it gets narrower; the
    // size policy has to say that its height depends on its width.
    QSizePolicy policy = box->sizePolicy();
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    m_scroll->setObjectName(QStringLiteral("policy_rules_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(box);
    // The order fixes the indexes that refresh() switches between: 0 is the progress page, 1 the
    // scrolled content.
    m_body->addWidget(loading);
    m_body->addWidget(m_scroll);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    outer->addWidget(m_body, 1);

    connect(m_search, &QLineEdit::textChanged, this, &PolicyRulesScreen::setQuery);
    connect(m_emptyAdd, &QPushButton::clicked, this,
            [this] { startDetached(_edit(std::nullopt), QStringLiteral("[rules] add")); });
    // The next tiles are built shortly before the end is reached: with a scroll maximum of 1000,
    // any value from 800 up asks for more. showMore() itself ignores the calls that come when no
    // further tiles are left.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= m_scroll->verticalScrollBar()->maximum() - 200)
            showMore();
    });
    // A category's rules come from the page fetched by _load(), so only a personal list has to
    // follow the provider's changes.
    if (!platformForm())
        connect(&scope.policy(), &PolicyProvider::changed, this, &PolicyRulesScreen::refresh);
    orderFocus({m_appBar, m_emptyAdd, m_search, m_scroll});
    if (QWidget *back = m_appBar->findChild<IconButton *>(QStringLiteral("back_button")))
        setFocusProxy(back);
    // This has to wait until the widgets and layouts exist, because retranslate() and the
    // refresh() it ends with use most of them without a null check.
    retranslate();
    refresh();
    if (platformForm())
        startDetached(_load(), QStringLiteral("[rules] load"));
}

PolicyRulesScreen::~PolicyRulesScreen() = default;

// Fetches the category's rules and does nothing for a personal list. m_loading is set before the
// wait, so refresh() disables the reload button and, while there is no page yet, shows the
// progress page. A reload leaves the previous page in view until the new one replaces it.
QCoro::Task<void> PolicyRulesScreen::_load()
{
    if (!m_category)
        co_return;
    QPointer<PolicyRulesScreen> self(this);
    m_loading = true;
    refresh();
    QCoro::Task<CategoryRulesPage> reading = m_scope.policy().categoryRules(m_category->code);
    CategoryRulesPage page = co_await std::move(reading);
    // The screen may have been destroyed during the wait, and from here on its members are used.
    if (!self)
        co_return;
    m_page = std::move(page);
    m_loading = false;
    refresh();
}

// Adds a rule when `replace` is empty, otherwise edits that one. The rule is taken by value
// because refresh() can replace m_shownRules while the editor is open. editPolicyRule() applies a
// saved change to the tunnel itself, so no applyPolicyEdit() follows here.
QCoro::Task<void> PolicyRulesScreen::_edit(std::optional<PersonalRule> replace)
{
    QCoro::Task<void> editing =
        editPolicyRule(this, m_scope.policy(), m_scope.tunnel(), m_list, std::move(replace));
    co_await std::move(editing);
}

// Removes the rule found by its domain and list, then applies the change to the tunnel. The
// coroutine holds its own copy of the rule, which stays valid when m_shownRules is replaced during
// the wait.
QCoro::Task<void> PolicyRulesScreen::_remove(PersonalRule rule)
{
    QPointer<PolicyRulesScreen> self(this);
    try {
        QCoro::Task<void> removing = m_scope.policy().removePersonalRule(rule.domain, rule.list);
        co_await std::move(removing);
    } catch (...) {
        // The report needs a live widget to appear over, so it is dropped with the screen.
        // Returning here keeps a failed removal from being applied to the tunnel.
        if (self)
            reportFailedPolicySave(this, m_scope.policy(), QStringLiteral("[rules] remove"));
        co_return;
    }
    if (!self)
        co_return;
    QCoro::Task<void> applying = applyPolicyEdit(this, m_scope.tunnel());
    co_await std::move(applying);
}

// Asks for a new name, with the current one filled in, and renames the list in the provider.
// m_list changes only after the provider has accepted the name, so a cancelled, refused or failed
// rename leaves the screen on the old list.
QCoro::Task<void> PolicyRulesScreen::_rename()
{
    QPointer<PolicyRulesScreen> self(this);
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        co_return;
    QCoro::Task<std::optional<QString>> asking =
        promptListName(this, texts->rtListRename(), m_list);
    const std::optional<QString> name = co_await std::move(asking);
    if (!self || !name)
        co_return;
    PolicyProvider::Result result;
    try {
        QCoro::Task<PolicyProvider::Result> renaming = m_scope.policy().renameList(m_list, *name);
        result = co_await std::move(renaming);
    } catch (...) {
        if (self)
            reportFailedPolicySave(this, m_scope.policy(), QStringLiteral("[rules] rename"));
        co_return;
    }
    if (!self)
        co_return;
    // A result that holds something means the name was refused as taken; an empty one is success.
    if (result) {
        if (SnackBarHost *host = SnackBarHost::of(this))
            host->showMessage(texts->rtListNameTaken());
        co_return;
    }
    // m_list is the key that refresh() reads the rules by and the source of the title, so it must
    // change before both are brought up to date.
    m_list = *name;
    retranslate();
    refresh();
}

// Deletes the list after a confirmation, applies the change to the tunnel and then leaves the
// screen. A failure returns early, so the screen stays open on a list that could not be deleted.
QCoro::Task<void> PolicyRulesScreen::_delete()
{
    QPointer<PolicyRulesScreen> self(this);
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        co_return;
    ConfirmDialogTexts ask{texts->rtListDelete(), texts->rtListDeleteBody(m_list), texts->delete_(),
                           texts->cancel(), true};
    QCoro::Task<bool> asking = confirmDialog(this, ask);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    try {
        QCoro::Task<void> deleting = m_scope.policy().deleteList(m_list);
        co_await std::move(deleting);
    } catch (...) {
        if (self)
            reportFailedPolicySave(this, m_scope.policy(), QStringLiteral("[rules] delete list"));
        co_return;
    }
    if (!self)
        co_return;
    QCoro::Task<void> applying = applyPolicyEdit(this, m_scope.tunnel());
    co_await std::move(applying);
    // Applying the change is another wait during which the screen can go away, so the earlier
    // check does not cover the pop below.
    if (!self)
        co_return;
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop();
}

// Compares the trimmed, lower-case form, so typing a space after "example" changes nothing and
// rebuilds nothing. A new query starts again from the first page of tiles, however far the
// previous result was scrolled.
void PolicyRulesScreen::setQuery(const QString &text)
{
    const QString query = text.trimmed().toLower();
    if (query == m_query)
        return;
    m_query = query;
    m_limit = tilesPerPage;
    refresh();
}

// Fewer tiles than the limit means every row already has one, so there is nothing to add. With 95
// rows the tiles go from 40 to 80 to 95; the limit is then 120, and further calls stop here.
void PolicyRulesScreen::showMore()
{
    if (m_tiles.size() < m_limit)
        return;
    m_limit += tilesPerPage;
    refresh();
}

// Fits the tile widgets to the first m_limit rows: missing tiles are appended, surplus ones are
// dropped from the end, and the tiles that stay are only given new content.
void PolicyRulesScreen::showTiles(const QList<RuleTile::Rule> &rules)
{
    const qsizetype count = std::min<qsizetype>(rules.size(), m_limit);
    bool added = false;
    while (m_tiles.size() < count) {
        auto *tile = new RuleTile;
        const int index = int(m_tiles.size());
        if (!platformForm()) {
            // Tiles are added and dropped at the end only, so a tile keeps its index for life and
            // can look its rule up at click time. The bounds check covers a click whose row has
            // gone from m_shownRules.
            connect(tile, &QAbstractButton::clicked, this, [this, index] {
                if (index < m_shownRules.size())
                    startDetached(_edit(m_shownRules.at(index)), QStringLiteral("[rules] edit"));
            });
            connect(tile, &RuleTile::removeRequested, this, [this, index] {
                if (index < m_shownRules.size())
                    startDetached(_remove(m_shownRules.at(index)),
                                  QStringLiteral("[rules] remove"));
            });
        }
        m_tileColumn->addWidget(tile);
        m_tiles.append(tile);
        added = true;
    }
    while (m_tiles.size() > count)
        delete m_tiles.takeLast();
    for (qsizetype i = 0; i < count; ++i)
        m_tiles.at(i)->setRule(rules.at(i));
    // New tiles have to be worked into the Tab order; reusing or dropping tiles leaves the order
    // of the rest as it was.
    if (added)
        orderFocus({m_appBar, m_emptyAdd, m_search, m_scroll});
}

// Brings the whole screen in line with the current state and can be called at any time after
// construction. Without localizations it changes nothing.
void PolicyRulesScreen::refresh()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    QList<RuleTile::Rule> rules;
    m_readOnly->setVisible(platformForm());
    if (platformForm()) {
        m_reload->setEnabled(!m_loading);
        // The progress page appears only while the first page is on its way; a reload with a page
        // at hand keeps showing the content.
        m_body->setCurrentIndex(m_loading && !m_page ? 0 : 1);
        m_description->setText(m_category->description);
        m_description->setVisible(!m_category->description.isEmpty());
        m_emptyAdd->hide();
        const CategoryRulesPage page = m_page.value_or(CategoryRulesPage{});
        bool listed = false;
        // A reason takes precedence over the rules: its text is shown and no rows are listed,
        // whatever the page's total says.
        if (!page.reason.isEmpty()) {
            m_notice->setText(PolicyViewRules::reasonText(page.reason, *texts));
        } else if (page.total != 0) {
            // Set even when the query matches no rule, so the search field stays and the query can
            // be changed.
            listed = true;
            for (const PolicyRuleRow &row : PolicyViewRules::filtered(page.rules, m_query))
                rules.append(
                    {row.value, row.action, row.type == u"ip_cidr", row.note, false, false, false});
        } else {
            m_notice->setText(texts->rtListEmpty());
        }
        // Until a page has arrived the notice stays hidden, so an unread category is not presented
        // as an empty one.
        m_notice->setVisible(!listed && m_page.has_value());
        m_shown->setVisible(listed && page.truncated());
        m_shown->setText(texts->rtRulesShown(int(page.rules.size()), int(page.total)));
        // This counts the rules of the page, not the matches; otherwise the field would vanish as
        // soon as a query narrowed the list.
        m_search->setVisible(listed && page.rules.size() > PolicyViewRules::searchAbove);
    } else {
        m_body->setCurrentIndex(1);
        m_description->hide();
        m_shown->hide();
        m_search->hide();
        PolicyProvider &policy = m_scope.policy();
        // The rows below are built from m_shownRules in the same order, which is what lets a
        // tile's index find its rule when it is clicked.
        m_shownRules = policy.rulesInList(m_list);
        const QSet<QString> conflicting = policy.conflictingValues();
        for (const PersonalRule &rule : std::as_const(m_shownRules))
            rules.append({rule.domain, rule.action, rule.isCIDR(),
                          PolicyViewRules::ruleSubtitle(rule.action, *texts),
                          conflicting.contains(rule.domain), true, true});
        m_notice->setText(texts->rtListEmpty());
        m_notice->setVisible(m_shownRules.isEmpty());
        m_emptyAdd->setVisible(m_shownRules.isEmpty());
    }
    showTiles(rules);
}

// Sets every text for the current language and ends with refresh(), which fills in the texts that
// depend on the rules. It also runs after a rename, to put the new name in the title.
void PolicyRulesScreen::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_appBar->setTitle(platformForm() ? m_category->name
                                      : PolicyViewRules::userListTitle(m_list, *texts));
    m_appBar->setBackLabel(texts->wizardBack());
    if (m_reload)
        m_reload->setLabel(texts->retry());
    if (m_add)
        m_add->setLabel(texts->rtAddRule());
    if (m_rename)
        m_rename->setLabel(texts->rtListRename());
    if (m_delete)
        m_delete->setLabel(texts->rtListDelete());
    m_readOnlyText->setText(texts->rtListReadOnly());
    m_search->setPlaceholderText(texts->rtRuleValueHint());
    m_search->setAccessibleName(texts->rtRuleValueHint());
    m_emptyAdd->setText(texts->rtAddRule());
    // Reads the title back from the app bar, so it has to come after setTitle().
    m_progress->setAccessibleName(m_appBar->title()->text());
    refresh();
}

void PolicyRulesScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
