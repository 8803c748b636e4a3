/*
 * Maps policy data to what the screens show: icons, localised texts, filtered rows and the hint
 * and conflict flags. The functions keep no state and work from their arguments alone, with
 * AppLocalizations supplying the wording. Unknown codes, verdicts and reasons fall through to a
 * default.
 */
#include "routing/policy_view_rules.h"

#include "l10n/app_localizations.h"

PolicyViewRules::CategoryIcon PolicyViewRules::categoryIcon(const QString &code)
{
    // The order of the tests decides when a code matches several. "media_ads" holds both "media"
    // and "ad" and gets play, since that test comes first; "trackers" reaches noEntry. These are
    // substring tests, so a new short part can also catch codes that merely contain its letters.
    const QString c = code.toLower();
    const auto has = [&c](const char *part) {
        return c.contains(QLatin1String(part));
    };
    if (has("ai") || has("agent"))
        return CategoryIcon::chip;
    if (has("stream") || has("media"))
        return CategoryIcon::play;
    if (has("ad") || has("track"))
        return CategoryIcon::noEntry;
    if (has("bank") || has("gov") || has("sens"))
        return CategoryIcon::shield;
    return CategoryIcon::sliders;
}

QString PolicyViewRules::verdictLabel(const QString &verdict, const AppLocalizations &texts)
{
    if (verdict == u"tunnel")
        return texts.rtVerdictVpn();
    if (verdict == u"block")
        return texts.rtBlock();
    // Any verdict other than "tunnel" and "block" reads as direct, an empty one included;
    // ruleSubtitle falls back the same way.
    return texts.rtDirect();
}

QString PolicyViewRules::userListTitle(const QString &list, const AppLocalizations &texts)
{
    return list.isEmpty() ? texts.rtListDefaultName() : list;
}

QString PolicyViewRules::ruleSubtitle(const QString &verdict, const AppLocalizations &texts)
{
    if (verdict == u"tunnel")
        return texts.rtRuleTunnels();
    if (verdict == u"block")
        return texts.rtRuleBlocked();
    return texts.rtBypassesVpn();
}

QString PolicyViewRules::reasonText(const QString &reason, const AppLocalizations &texts)
{
    // These four reasons share the text about needing the tunnel. Every other one, including the
    // "parse_error" of an unreadable status, gives the general unavailable text.
    if (reason == u"not_started" || reason == u"no_bundle" || reason == u"not_compiled" ||
        reason == u"busy")
        return texts.rtRulesNeedTunnel();
    return texts.rtRulesUnavailable();
}

QString PolicyViewRules::categorySubtitle(const PolicyCategory &category,
                                          const AppLocalizations &texts)
{
    if (category.ruleCount < 1)
        return texts.rtListReadOnly();
    return texts.hmRulesCount(int(category.ruleCount));
}

QList<PolicyRuleRow> PolicyViewRules::filtered(const QList<PolicyRuleRow> &rows,
                                               const QString &query)
{
    const QString q = query.trimmed().toLower();
    // A query of blanks alone counts as no filter and returns every row.
    if (q.isEmpty())
        return rows;
    QList<PolicyRuleRow> out;
    for (const PolicyRuleRow &row : rows)
        if (row.value.toLower().contains(q))
            out.append(row);
    return out;
}

bool PolicyViewRules::showsNoRules(const PolicyStatus &status, const QList<PersonalRule> &personal)
{
    // All three must hold: an active policy without any lists, or a single personal rule, already
    // hides the hint.
    return !status.active && status.categories.isEmpty() && personal.isEmpty();
}

bool PolicyViewRules::listInConflict(const QList<PersonalRule> &rules,
                                     const QSet<QString> &conflicting)
{
    // The lookup is exact, so the set must hold the values spelled as in rule.domain.
    for (const PersonalRule &rule : rules)
        if (conflicting.contains(rule.domain))
            return true;
    return false;
}
