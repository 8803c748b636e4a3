#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

// The guided tour's targets: anchor id to the marked widget, at most one per id (a later
// registration replaces an earlier one). Rectangles are computed when asked, never stored.
class OnboardingAnchors final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingAnchors)

public:
    using QObject::QObject;

    void registerAnchor(const QString &id, QWidget *element);
    // Removes the id only while it still maps to `element`.
    void unregisterAnchor(const QString &id, const QWidget *element);

    // The marked widget's rectangle in global (screen) coordinates; none when the id is not
    // registered, its widget is gone, or it is not shown (so never laid out).
    std::optional<QRect> rectOf(const QString &id) const;
    QWidget *elementOf(const QString &id) const;

private:
    QHash<QString, QPointer<QWidget>> m_elements;
};
