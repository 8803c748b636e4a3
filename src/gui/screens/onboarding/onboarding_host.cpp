/*
 * Turns changes of the onboarding progress into at most one running tour at a time. A change, a
 * first show or an uncovered page leads to _schedule(), which queues a single check; _maybeStart()
 * then gathers the facts, lets OnboardingStartRule decide and starts _run(). That coroutine shows
 * the tour, records the steps and clears m_running. The host also follows the navigator it sits
 * in, so that it hears when a page above its own is popped.
 */
#include "screens/onboarding/onboarding_host.h"

#include "appearance/motion_preference.h"
#include "l10n/app_localizations.h"
#include "onboarding/onboarding_provider.h"
#include "onboarding/onboarding_start_rule.h"
#include "onboarding/onboarding_step_definition.h"
#include "screens/onboarding/onboarding_route_observer.h"
#include "screens/onboarding/onboarding_tour.h"
#include "util/async.h"
#include "widgets/bottom_sheet.h"
#include "widgets/navigator.h"
#include "widgets/onboarding_anchor_scope.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

OnboardingHost::OnboardingHost(OnboardingProvider &progress, QWidget *child,
                               const MotionPreference *motion, QWidget *parent)
    : QWidget(parent)
    , m_progress(progress)
    , m_motion(motion)
    , m_child(child)
    , m_scope(new OnboardingAnchorScope(&m_anchors, child))
{
    setObjectName(QStringLiteral("onboarding_host"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_scope);
    if (child)
        setFocusProxy(child);
    connect(&m_progress, &OnboardingProvider::changed, this, &OnboardingHost::refresh);
    // The progress may have been loaded before this host existed, and then no signal would
    // announce it.
    refresh();
}

QWidget *OnboardingHost::childParent() const
{
    return m_scope;
}

void OnboardingHost::setChild(QWidget *child)
{
    m_child = child;
    m_scope->setChild(child);
    setFocusProxy(child);
}

// The observer drops the subscription when the host goes; the navigator may be going already.
OnboardingHost::~OnboardingHost() = default;

void OnboardingHost::refresh()
{
    if (m_progress.loaded() && !m_running && !m_progress.pendingFrom().isEmpty())
        _schedule();
}

void OnboardingHost::_schedule()
{
    // The decision runs after a frame has been drawn: until the host is shown there is none.
    if (!isVisible()) {
        m_waitingForShow = true;
        return;
    }
    // Several requests before the timer fires share one check.
    if (m_startQueued)
        return;
    m_startQueued = true;
    // The timer has the host as its context, so it does not fire once the host is destroyed. The
    // flag is cleared first, so that a request made during the check can queue another.
    QTimer::singleShot(0, this, [this] {
        m_startQueued = false;
        _maybeStart();
    });
}

bool OnboardingHost::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // ParentChange reaches only the widget that was itself moved. When an ancestor is put into a
    // navigator instead, the next Show picks that up.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followNavigator();
    if (event->type() == QEvent::Show && m_waitingForShow) {
        m_waitingForShow = false;
        _schedule();
    }
    return handled;
}

void OnboardingHost::followNavigator()
{
    Navigator *navigator = Navigator::of(this);
    if (navigator == m_navigator)
        return;
    // If the old navigator was destroyed, the pointer is null and its observer, a child of it,
    // went with it.
    if (m_navigator)
        OnboardingRouteObserver::of(*m_navigator).unsubscribe(this);
    // Must be set before ownPage() is called below, because that walks up to m_navigator.
    m_navigator = navigator;
    if (navigator)
        OnboardingRouteObserver::of(*navigator).subscribe(this, ownPage(), [this] { _schedule(); });
}

// Climbs from the host to the ancestor whose direct parent is the navigator. Null without a
// navigator or when the host is not inside it.
QWidget *OnboardingHost::ownPage() const
{
    if (!m_navigator)
        return nullptr;
    QWidget *page = const_cast<OnboardingHost *>(this);
    while (page && page->parentWidget() != m_navigator)
        page = page->parentWidget();
    return page;
}

bool OnboardingHost::onTop() const
{
    // Without a navigator there are no pages to compare, and only dialogs and sheets can hold the
    // tour back.
    if (m_navigator && m_navigator->currentPage() != ownPage())
        return false;
    // Sheets and dialogs are no pages, but the tour waits for them as well.
    const QWidget *frame = window();
    for (const QDialog *dialog : frame->findChildren<QDialog *>()) {
        if (dialog->isVisible())
            return false;
    }
    for (const BottomSheet *sheet : frame->findChildren<BottomSheet *>()) {
        if (sheet->isVisible())
            return false;
    }
    return true;
}

void OnboardingHost::_maybeStart()
{
    // Everything is read afresh, since the host may have been hidden or covered after the check
    // was queued.
    OnboardingStartFacts facts;
    facts.mounted = isVisible();
    facts.running = m_running;
    facts.loaded = m_progress.loaded();
    facts.pending = m_progress.pendingFrom();
    facts.completed = m_progress.completed();
    facts.hostOnTop = onTop();
    const std::optional<OnboardingStart> start = OnboardingStartRule::decide(facts);
    if (!start)
        return;
    // Set before the coroutine starts, so changes that arrive during the run stop in refresh().
    m_running = true;
    startDetached(_run(start->ids, start->isNew), QStringLiteral("[onboarding] tour"));
}

// The parameters are taken by value because the coroutine outlives the caller's local start
// decision.
QCoro::Task<void> OnboardingHost::_run(QStringList pending, bool isNew)
{
    QPointer<OnboardingHost> self(this);
    // Bound before the first suspension, so the steps can still be recorded if the host is
    // destroyed during the tour. The provider must outlive the run.
    OnboardingProvider &progress = m_progress;
    try {
        const auto texts = AppLocalizations::current();
        QList<OnboardingStepDefinition> steps;
        if (texts)
            steps = buildOnboardingSteps(*texts, pending);
        // When no texts or no steps are available, all pending ids are marked as seen without a
        // tour, so they do not stay pending forever.
        QStringList shown = pending;
        if (!steps.isEmpty()) {
            auto touring = OnboardingTour::show(this, &m_anchors, isNew, steps, m_motion.data());
            shown = co_await std::move(touring);
        }
        auto marking = progress.markSeen(shown);
        co_await std::move(marking);
    } catch (...) {
        // What is still pending is offered again at the next change of the progress.
        logDetachedFailure(QStringLiteral("[onboarding] tour"),
                           describeException(std::current_exception()));
    }
    if (!self)
        co_return;
    // Cleared before the signal, so listeners already see running() as false.
    m_running = false;
    emit runEnded();
}
