#include "screens/routes/policies_view.h"

#include "app/app_scope.h"

PoliciesView::PoliciesView(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("policies_view"));
    // Opening the view is what creates the policy holder.
    (void)m_scope.policy();
}
