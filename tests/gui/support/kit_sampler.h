#pragma once

#include <QWidget>

class NavigationBar;
class NavigationRail;
class SnackBarHost;

// A page that shows every widget of the kit in the current theme and language, narrow (bottom
// navigation bar) or wide (navigation rail), for screenshots and for reviewing the kit at a glance.
class KitSampler final : public QWidget
{
    Q_OBJECT

public:
    explicit KitSampler(bool wide, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(KitSampler)

    SnackBarHost *snackBars() const { return m_snackBars; }

private:
    QWidget *buildBody();

    NavigationBar *m_bar = nullptr;
    NavigationRail *m_rail = nullptr;
    SnackBarHost *m_snackBars;
};
