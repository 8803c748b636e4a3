#pragma once

#include <QPointer>
#include <QWidget>

class OnboardingAnchors;
class OnboardingAnchorScope;

// Marks a widget as a tour target under `id`: shows the child unchanged and registers itself
// with the registry of the nearest anchor scope, following moves to another scope, a change of
// the scope's registry and a change of its id, and unregistering when it goes.
class OnboardingAnchor final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingAnchor)

public:
    OnboardingAnchor(const QString &id, QWidget *child, QWidget *parent = nullptr);
    ~OnboardingAnchor() override;

    const QString &id() const { return m_id; }
    void setId(const QString &id);
    QWidget *child() const { return m_child.data(); }
    // The registry this anchor is registered with, or null.
    OnboardingAnchors *registry() const { return m_registry.data(); }

protected:
    bool event(QEvent *event) override;

private:
    void dependenciesChanged();

    QString m_id;
    QPointer<QWidget> m_child;
    QPointer<OnboardingAnchors> m_registry;
    QPointer<OnboardingAnchorScope> m_scope;
    QMetaObject::Connection m_scopeWatch;
};
