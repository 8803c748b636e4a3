#pragma once

#include "routing/personal_rule.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class PolicyProvider;
class QWidget;
class TunnelProvider;

// Makes a saved rule change take effect: a system-wide tunnel already has the lists, so it only
// says so; the local proxy is reconnected. Nothing happens while the tunnel is down.
QCoro::Task<void> applyPolicyEdit(QWidget *context, TunnelProvider &tunnel);

// A change of the personal rules that the account did not take: logs it under `what`, says so
// over `context` and reloads what the account holds, so nothing looks saved that is not.
void reportFailedPolicySave(QWidget *context, PolicyProvider &policy, const QString &what);

// The rule editor over `context`, for a new rule of `list` or for `replace`; applies a saved
// change to the tunnel.
QCoro::Task<void> editPolicyRule(QWidget *context, PolicyProvider &policy, TunnelProvider &tunnel,
                                 QString list, std::optional<PersonalRule> replace);

// Asks for a list name: the trimmed name, or nothing when cancelled or blank.
QCoro::Task<std::optional<QString>> promptListName(QWidget *context, QString title,
                                                   QString initial = {});
