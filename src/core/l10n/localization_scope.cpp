/*
 * Attaches catalogues to objects as child scopes and finds the nearest one by climbing the parent
 * chain.
 */
#include "l10n/localization_scope.h"

#include "l10n/app_localizations.h"

LocalizationScope::LocalizationScope(QObject *owner, std::shared_ptr<AppLocalizations> catalogue)
    : QObject(owner)
    , m_catalogue(std::move(catalogue))
{
    setObjectName(QStringLiteral("tavrin_localization_scope"));
}

void LocalizationScope::install(QObject *scope, std::shared_ptr<AppLocalizations> catalogue)
{
    if (!scope)
        return;
    // Direct children only: a deeper search could find a descendant's scope and overwrite its
    // catalogue instead.
    if (auto *existing =
            scope->findChild<LocalizationScope *>(QString(), Qt::FindDirectChildrenOnly)) {
        existing->m_catalogue = std::move(catalogue);
        return;
    }
    new LocalizationScope(scope, std::move(catalogue)); // owned by `scope`
}

std::shared_ptr<AppLocalizations> LocalizationScope::lookup(const QObject *context)
{
    for (const QObject *node = context; node; node = node->parent()) {
        if (const auto *scope =
                node->findChild<const LocalizationScope *>(QString(), Qt::FindDirectChildrenOnly)) {
            // A scope holding a null catalogue is passed over, and the search goes on at the
            // parent.
            if (scope->m_catalogue)
                return scope->m_catalogue;
        }
    }
    // Also reached at once for a null context.
    return nullptr;
}
