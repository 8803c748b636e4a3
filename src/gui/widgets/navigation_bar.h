#pragma once

#include "widgets/navigation_view.h"

// The bottom navigation bar of the narrow layout: destinations side by side, the selected one in
// primary over a pill of primary at 12 %, labels 12 px (semi-bold when selected, medium else).
class NavigationBar final : public NavigationView
{
    Q_OBJECT

public:
    explicit NavigationBar(const QList<NavigationDestination> &destinations,
                           QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(NavigationBar)

protected:
    void paintEvent(QPaintEvent *event) override;
};
