/*
 * Declares a screen with two forms and one set of members. Whether m_category holds a value tells
 * the forms apart, and it is settled by which public constructor is used. The accessors expose the
 * widgets and state as they are at that moment, so several return null or an empty value depending
 * on the form and on whether a page has loaded.
 */
#pragma once

#include "routing/category_rules_page.h"
#include "routing/personal_rule.h"
#include "routing/policy_category.h"
#include "screens/routes/rule_tile.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class AppBar;
class AppScope;
class FilledButton;
class IconButton;
class Label;
class ProgressIndicator;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TextField;

// The rules of one of the user's lists, to add, edit and remove, and to rename or delete the
// list; or, for a platform category, the rules the core holds for it, read-only and searchable.
// Long lists grow by a page of tiles as they are scrolled.
class PolicyRulesScreen final : public QWidget
{
    Q_OBJECT

public:
    // Both the first number of tiles and the step by which showMore() raises the limit.
    static constexpr int tilesPerPage = 40;

    PolicyRulesScreen(AppScope &scope, QString list, QWidget *parent = nullptr);
    PolicyRulesScreen(AppScope &scope, PolicyCategory category, QWidget *parent = nullptr);
    ~PolicyRulesScreen() override;
    Q_DISABLE_COPY_MOVE(PolicyRulesScreen)

    bool platformForm() const { return m_category.has_value(); }
    const QString &list() const { return m_list; }
    bool loading() const { return m_loading; }
    // Empty in the personal form, and in the category form until the first load has finished.
    const std::optional<CategoryRulesPage> &page() const { return m_page; }
    const QString &query() const { return m_query; }
    // The tiles built so far, which can be fewer than the rules.
    QList<RuleTile *> tiles() const { return m_tiles; }
    TextField *search() const { return m_search; }
    Label *notice() const { return m_notice; }
    Label *shownLine() const { return m_shown; }
    // Null in the category form, as are the rename and delete buttons.
    IconButton *addButton() const { return m_add; }
    IconButton *reloadButton() const { return m_reload; }
    IconButton *renameButton() const { return m_rename; }
    IconButton *deleteButton() const { return m_delete; }
    FilledButton *emptyAddButton() const { return m_emptyAdd; }
    AppBar *appBar() const { return m_appBar; }

    QCoro::Task<void> _load();
    QCoro::Task<void> _edit(std::optional<PersonalRule> replace);
    QCoro::Task<void> _remove(PersonalRule rule);
    QCoro::Task<void> _rename();
    QCoro::Task<void> _delete();
    void setQuery(const QString &text);
    // Builds the next page of tiles of a long list.
    void showMore();

protected:
    void changeEvent(QEvent *event) override;

private:
    PolicyRulesScreen(AppScope &scope, QString list, std::optional<PolicyCategory> category,
                      QWidget *parent);
    void refresh();
    void retranslate();
    void showTiles(const QList<RuleTile::Rule> &rules);

    AppScope &m_scope;
    QString m_list;
    std::optional<PolicyCategory> m_category;
    std::optional<CategoryRulesPage> m_page;
    bool m_loading = false;
    // Trimmed and in lower case, as setQuery() stores it; only the category form filters by it.
    QString m_query;
    // The highest number of tiles to build; back to one page whenever the query changes.
    int m_limit = tilesPerPage;
    // Personal form only: the rule at an index belongs to the tile at the same index in m_tiles.
    QList<PersonalRule> m_shownRules;

    AppBar *m_appBar;
    IconButton *m_add = nullptr;
    IconButton *m_reload = nullptr;
    IconButton *m_rename = nullptr;
    IconButton *m_delete = nullptr;
    QStackedWidget *m_body;
    ProgressIndicator *m_progress;
    QScrollArea *m_scroll;
    Label *m_description;
    QWidget *m_readOnly;
    Label *m_readOnlyText;
    Label *m_notice;
    Label *m_shown;
    TextField *m_search;
    QVBoxLayout *m_tileColumn;
    QList<RuleTile *> m_tiles;
    FilledButton *m_emptyAdd;
};
