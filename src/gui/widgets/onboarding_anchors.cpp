/*
 * Maps ids to weakly held widgets, so a deleted widget reads as null even while its id remains.
 */
#include "widgets/onboarding_anchors.h"

void OnboardingAnchors::registerAnchor(const QString &id, QWidget *element)
{
    m_elements.insert(id, element);
}

void OnboardingAnchors::unregisterAnchor(const QString &id, const QWidget *element)
{
    const auto it = m_elements.constFind(id);
    // When two anchors share an id, the earlier one leaving must not remove the later one's entry.
    if (it != m_elements.cend() && it->data() == element)
        m_elements.remove(id);
}

QWidget *OnboardingAnchors::elementOf(const QString &id) const
{
    return m_elements.value(id).data();
}

std::optional<QRect> OnboardingAnchors::rectOf(const QString &id) const
{
    const QWidget *element = elementOf(id);
    // An empty size would give a target with no area.
    if (!element || !element->isVisible() || element->size().isEmpty())
        return std::nullopt;
    return QRect(element->mapToGlobal(QPoint(0, 0)), element->size());
}
