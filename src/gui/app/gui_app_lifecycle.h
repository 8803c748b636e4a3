#pragma once

#include "platform/app_lifecycle.h"

#include <QList>
#include <QPointer>

class QWidget;

// The lifecycle source of the desktop application: it follows whether the main window can be
// seen. Minimising or hiding it reports inactive, hidden and paused; showing it again reports
// resumed. Losing the keyboard focus to another window reports nothing, so a lock set to engage
// "immediately" does not engage at every click elsewhere.
class GuiAppLifecycle final : public AppLifecycle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuiAppLifecycle)

public:
    explicit GuiAppLifecycle(QObject *parent = nullptr);

    // Follows `window` from now on (one window; a later call replaces it).
    void watch(QWidget *window);
    bool shown() const { return m_shown; }

    // The reports for a change of visibility: none while it stays the same.
    static QList<AppLifecycleState> stepsFor(bool wasShown, bool isShown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QPointer<QWidget> m_window;
    bool m_shown = false;
};
