/*
 * Holds a registry pointer at a point in the widget tree where descendants can look it up. Lookups
 * climb the parent chain on each call and cache nothing, so the innermost scope wins.
 */
#include "widgets/onboarding_anchor_scope.h"

#include "widgets/onboarding_anchors.h"

#include <QVBoxLayout>

OnboardingAnchorScope::OnboardingAnchorScope(OnboardingAnchors *anchors, QWidget *child,
                                             QWidget *parent)
    : QWidget(parent)
    , m_anchors(anchors)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setChild(child);
}

void OnboardingAnchorScope::setChild(QWidget *child)
{
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

void OnboardingAnchorScope::setAnchors(OnboardingAnchors *anchors)
{
    const OnboardingAnchors *previous = m_anchors.data();
    // Stored before the signal, because receivers call anchors() to learn the new registry.
    // Setting the same one again is silent.
    m_anchors = anchors;
    if (updateShouldNotify(previous))
        emit anchorsChanged();
}

OnboardingAnchorScope *OnboardingAnchorScope::nearest(const QWidget *context)
{
    // Starting at the parent means that a scope passed as context finds the one around it.
    for (QWidget *w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<OnboardingAnchorScope *>(w))
            return scope;
    }
    return nullptr;
}

OnboardingAnchors *OnboardingAnchorScope::maybeOf(const QWidget *context)
{
    OnboardingAnchorScope *scope = nearest(context);
    return scope ? scope->anchors() : nullptr;
}
