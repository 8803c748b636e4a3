#pragma once

#include "widgets/onboarding_anchors.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class MotionPreference;
class Navigator;
class OnboardingAnchorScope;
class OnboardingProvider;

// Decides when the guided tour runs: wraps the main screen in the anchor scope of its own
// registry, and starts the tour after the first frame at which the progress is loaded, steps are
// pending and its page is the one on top (no page, sheet or dialog over it). Every step of a run
// counts as seen however the tour ended.
class OnboardingHost final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingHost)

public:
    OnboardingHost(OnboardingProvider &progress, QWidget *child,
                   const MotionPreference *motion = nullptr, QWidget *parent = nullptr);
    ~OnboardingHost() override;

    QWidget *child() const { return m_child; }
    // Where a child built after the host goes, so it is built inside its final parent.
    QWidget *childParent() const;
    void setChild(QWidget *child);
    OnboardingAnchors &anchors() { return m_anchors; }
    bool running() const { return m_running; }

    // Asks for the start decision once after the next frame.
    void _schedule();
    // Runs one tour over `pending` and records it; a failure is logged and ends the run.
    QCoro::Task<void> _run(QStringList pending, bool isNew);

signals:
    // A tour run has been recorded (or failed); for whoever waits on the host.
    void runEnded();

protected:
    bool event(QEvent *event) override;

private:
    void refresh();
    void _maybeStart();
    bool onTop() const;
    QWidget *ownPage() const;
    void followNavigator();

    OnboardingProvider &m_progress;
    QPointer<const MotionPreference> m_motion;
    OnboardingAnchors m_anchors;
    QWidget *m_child;
    OnboardingAnchorScope *m_scope;
    QPointer<Navigator> m_navigator;
    bool m_running = false;
    bool m_waitingForShow = false;
    bool m_startQueued = false;
};
