#pragma once

#include <QPointer>
#include <QWidget>

class OnboardingAnchors;

// Offers an anchor registry to every widget below it; the onboarding host wraps its child in
// one. Anchors find the nearest scope among their ancestors and follow a change of its
// registry; changes inside the registry notify nobody.
class OnboardingAnchorScope final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingAnchorScope)

public:
    OnboardingAnchorScope(OnboardingAnchors *anchors, QWidget *child, QWidget *parent = nullptr);

    OnboardingAnchors *anchors() const { return m_anchors.data(); }
    QWidget *child() const { return m_child.data(); }
    // The child, when it was built inside this scope after it (or is placed here now).
    void setChild(QWidget *child);
    void setAnchors(OnboardingAnchors *anchors);
    bool updateShouldNotify(const OnboardingAnchors *previous) const
    {
        return previous != m_anchors.data();
    }

    // The nearest scope around `context` (excluding `context` itself), or null.
    static OnboardingAnchorScope *nearest(const QWidget *context);
    // The registry of the nearest scope, or null without one.
    static OnboardingAnchors *maybeOf(const QWidget *context);

signals:
    void anchorsChanged();

private:
    QPointer<OnboardingAnchors> m_anchors;
    QPointer<QWidget> m_child;
};
