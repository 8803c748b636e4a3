#pragma once

#include "routing/policy_rule_row.h"

#include <QList>
#include <QString>

// The one page of a category's rules that the core returns.
struct CategoryRulesPage
{
    qint64 total = 0;
    QList<PolicyRuleRow> rules;
    QString reason;

    bool truncated() const { return rules.size() < total; }

    static CategoryRulesPage parseError();
    // Never fails: unreadable text gives parseError().
    static CategoryRulesPage fromJsonText(const QString &text);

    bool operator==(const CategoryRulesPage &) const = default;
};
