#pragma once

#include "routing/category_rules_page.h"
#include "routing/personal_rule.h"
#include "routing/policy_status.h"

#include <QList>
#include <QSet>
#include <QString>

class AppLocalizations;

// The rules of the policies view and the policy rules screen, without widgets.
class PolicyViewRules final
{
public:
    enum class CategoryIcon
    {
        chip,
        play,
        noEntry,
        shield,
        sliders
    };
    // A category's rules get a search field above this many.
    static constexpr int searchAbove = 20;

    // By the lower-cased code, the first substring test that holds.
    static CategoryIcon categoryIcon(const QString &code);
    static QString verdictLabel(const QString &verdict, const AppLocalizations &texts);
    static QString userListTitle(const QString &list, const AppLocalizations &texts);
    // What a list rule's row says under its value.
    static QString ruleSubtitle(const QString &verdict, const AppLocalizations &texts);
    // The notice for a page the core could not give.
    static QString reasonText(const QString &reason, const AppLocalizations &texts);
    // "A Tavrin list — view only" below one rule, else the count.
    static QString categorySubtitle(const PolicyCategory &category, const AppLocalizations &texts);
    // The rules whose lower-cased value holds the query (trimmed, lower-cased), in page order.
    static QList<PolicyRuleRow> filtered(const QList<PolicyRuleRow> &rows, const QString &query);
    // The hint under the lists when nothing at all is there to show.
    static bool showsNoRules(const PolicyStatus &status, const QList<PersonalRule> &personal);
    // A list shows the conflict mark when any of its rules' values conflicts.
    static bool listInConflict(const QList<PersonalRule> &rules, const QSet<QString> &conflicting);
};
