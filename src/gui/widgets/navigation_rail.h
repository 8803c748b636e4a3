#pragma once

#include "widgets/navigation_view.h"

class QVBoxLayout;

// The always-extended navigation rail of the wide layout: a leading element (the logo and the
// product name), then the destinations as rows of icon and label.
class NavigationRail final : public NavigationView
{
    Q_OBJECT

public:
    explicit NavigationRail(const QList<NavigationDestination> &destinations,
                            QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(NavigationRail)

    // Takes ownership; shown above the destinations.
    void setLeading(QWidget *leading);

private:
    QVBoxLayout *m_column;
};
