/*
 * Shows one child edge to edge and runs an AccountConfigBinderState for as long as the widget
 * lives: initState() and then didChangeDependencies() at construction, dispose() at destruction.
 */
#include "app/account_config_binder.h"

#include "account/account_config_binder_state.h"
#include "app/app_scope.h"

#include <QVBoxLayout>

// Reading scope.account() here creates the account holder, and asks for its load, if nothing has
// read it before.
AccountConfigBinder::AccountConfigBinder(AppScope &scope, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_state(std::make_unique<AccountConfigBinderState>(scope.account(), scope.tunnel(),
                                                         scope.lifecycle(), scope.latencies(),
                                                         scope.binderTimings(), scope.clock()))
{
    setObjectName(QStringLiteral("account_config_binder"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (child)
        setChild(child);
    // The state listens to the lifecycle itself from initState on.
    m_state->initState();
    m_state->didChangeDependencies();
}

void AccountConfigBinder::setChild(QWidget *child)
{
    m_child = child;
    layout()->addWidget(child);
    setFocusProxy(child);
}

AccountConfigBinder::~AccountConfigBinder()
{
    m_state->dispose();
}
