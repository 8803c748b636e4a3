/*
 * Sets up the window in which the onboarding tour is tested, with one button per tour target. The
 * order of calls matters: store() fills the preferences, start() builds the progress holder and
 * the host over them, and waitForTour() lets the event loop run until the tour's page is on top.
 * tapOver() needs that page to exist.
 */
#pragma once

#include "appearance/motion_preference.h"
#include "onboarding/onboarding_provider.h"
#include "screens/onboarding/onboarding_host.h"
#include "screens/onboarding/step_card.h"
#include "screens/onboarding/tour_view.h"
#include "widgets/navigator.h"
#include "widgets/onboarding_anchor.h"

#include "support/fake_reduced_motion_reader.h"
#include "support/memory_preference_store.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// A window with a navigator whose root is an onboarding host around a plain screen holding one
// button per tour target, as the main screen marks them.
struct TourRig
{
    static QStringList allTargets()
    {
        return {QStringLiteral("invite_chip"), QStringLiteral("power_button"),
                QStringLiteral("location_chip"), QStringLiteral("tab_routes"),
                QStringLiteral("tab_account")};
    }

    explicit TourRig(QSize size = {400, 760})
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        motion.emplace(reader);
    }

    // Builds the host over the stored progress; the holder loads on the next turn.
    OnboardingHost &start(bool show = true)
    {
        // Built here and not in the constructor, so that store() can be called first. Call start()
        // once per rig: a second emplace would destroy the holder that the first host was given.
        progress.emplace(prefs);
        auto *screen = new QWidget;
        screen->setObjectName(QStringLiteral("fake_main_screen"));
        auto *column = new QVBoxLayout(screen);
        auto *tabs = new QHBoxLayout;
        for (const QString &id : allTargets()) {
            auto *button = new QPushButton(id);
            button->setObjectName(id);
            targets.insert(id, button);
            auto *anchor = new OnboardingAnchor(id, button);
            // The id decides the place: "tab_routes" and "tab_account" share a row at the bottom,
            // and the other three are stacked at the top.
            if (id.startsWith(u"tab_"))
                tabs->addWidget(anchor);
            else
                column->addWidget(anchor);
        }
        column->addStretch(1);
        column->addLayout(tabs);
        host = new OnboardingHost(*progress, screen, &*motion);
        navigator->setRoot(host);
        if (show) {
            window.show();
            window.activateWindow();
            if (!QTest::qWaitForWindowActive(&window))
                qWarning("the window did not show");
        }
        return *host;
    }

    void store(const QStringList &seen, bool completed)
    {
        (void)prefs.setStringList(OnboardingProvider::seenStepsKey, seen);
        (void)prefs.setBool(OnboardingProvider::completedKey, completed);
    }

    // Null while another page is on top, which the two waits below rely on.
    TourView *tour() const { return qobject_cast<TourView *>(navigator->currentPage()); }
    bool waitForTour() const
    {
        return QTest::qWaitFor([this] { return tour() != nullptr; }, 3000);
    }
    bool waitForTourGone() const
    {
        // The page has to be gone and the host finished; before start() there is no host, so this
        // times out and returns false.
        return QTest::qWaitFor([this] { return !tour() && host && !host->running(); }, 3000);
    }
    // A click where the dimmed overlay lies over `id`'s target.
    void tapOver(const QString &id) const
    {
        QWidget *target = targets.value(id);
        // The click is sent to the tour, at the point above the target's centre. Sent to the
        // button itself, it would go past the overlay.
        const QPoint at = tour()->mapFromGlobal(target->mapToGlobal(target->rect().center()));
        QTest::mouseClick(tour(), Qt::LeftButton, {}, at);
    }

    MemoryPreferenceStore prefs;
    FakeReducedMotionReader reader;
    std::optional<MotionPreference> motion;
    std::optional<OnboardingProvider> progress;
    // Declared after the objects the host is given: members are destroyed in reverse order, so the
    // window deletes the host while they still exist.
    QWidget window;
    // The initializer uses the window, so it has to stay below it.
    Navigator *navigator = new Navigator(nullptr, &window);
    OnboardingHost *host = nullptr;
    QHash<QString, QPushButton *> targets;
};
