/*
 * Keeps a widget's entry in the anchor registry matched to its place in the widget tree.
 * dependenciesChanged() does the work: it finds the nearest scope, listens to it, and moves the
 * registration when the registry differs. The constructor, parent changes, shows and the scope's
 * signal all lead there, so it must be cheap and harmless to repeat.
 */
#include "widgets/onboarding_anchor.h"

#include "widgets/onboarding_anchor_scope.h"
#include "widgets/onboarding_anchors.h"

#include <QEvent>
#include <QVBoxLayout>

OnboardingAnchor::OnboardingAnchor(const QString &id, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_child(child)
{
    setObjectName(QStringLiteral("onboarding_anchor_") + id);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    dependenciesChanged();
}

OnboardingAnchor::~OnboardingAnchor()
{
    // Done here, while the registry's weak pointer still compares equal to this widget; the base
    // destructor clears it. A registry that went first has left m_registry null.
    if (m_registry)
        m_registry->unregisterAnchor(m_id, this);
}

void OnboardingAnchor::setId(const QString &id)
{
    if (id == m_id)
        return;
    // The old id has to be released while m_id still holds it. Without a registry only the id
    // changes, and a later registration uses the new one.
    if (m_registry) {
        m_registry->unregisterAnchor(m_id, this);
        m_registry->registerAnchor(id, this);
    }
    m_id = id;
    setObjectName(QStringLiteral("onboarding_anchor_") + id);
}

bool OnboardingAnchor::event(QEvent *event)
{
    // A new parent, or a first show under ancestors that changed meanwhile, may put the anchor
    // under another scope.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        dependenciesChanged();
    return QWidget::event(event);
}

void OnboardingAnchor::dependenciesChanged()
{
    OnboardingAnchorScope *scope = OnboardingAnchorScope::nearest(this);
    if (scope != m_scope) {
        // Otherwise the anchor would keep reacting to a scope it has left.
        disconnect(m_scopeWatch);
        m_scope = scope;
        if (scope)
            m_scopeWatch = connect(scope, &OnboardingAnchorScope::anchorsChanged, this,
                                   &OnboardingAnchor::dependenciesChanged);
    }
    OnboardingAnchors *anchors = scope ? scope->anchors() : nullptr;
    // Returning here avoids registering again, which could displace a later anchor with the same
    // id.
    if (anchors == m_registry)
        return;
    if (m_registry)
        m_registry->unregisterAnchor(m_id, this);
    m_registry = anchors;
    if (m_registry)
        m_registry->registerAnchor(m_id, this);
}
