#pragma once

#include "routing/policy_category.h"

#include <QList>
#include <QString>

// The native core's policy status. A text that cannot be read gives the "parse_error" status.
struct PolicyStatus
{
    bool active = false;
    QString reason;
    qint64 bundleRev = 0;
    qint64 activeRuleCount = 0;
    QList<PolicyCategory> categories;

    static PolicyStatus parseError();
    // Never fails: unreadable text gives parseError().
    static PolicyStatus fromJsonText(const QString &text);

    bool operator==(const PolicyStatus &) const = default;
};
