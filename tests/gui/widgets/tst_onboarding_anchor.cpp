/*
 * Checks how a widget wrapped in an OnboardingAnchor is found by its id through an
 * OnboardingAnchors registry, and which screen rectangle the registry gives for it. An anchor gets
 * its registry from the OnboardingAnchorScope above it in the widget tree, so the tests build,
 * move, hide and delete anchors under scopes and then ask the registry. Finding the element and
 * finding its rectangle are separate questions: rectOf also needs the target to be laid out and
 * shown.
 */
#include "widgets/onboarding_anchor.h"
#include "widgets/onboarding_anchor_scope.h"
#include "widgets/onboarding_anchors.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// A shown window with a scope and a column the tests put anchors into.
struct Host
{
    // The order of these members matters. The registry comes before the window, so it is destroyed
    // after it and is still alive while the scope and its anchors go; column comes before scope,
    // whose initializer uses it.
    OnboardingAnchors anchors;
    QWidget window;
    QWidget *column = new QWidget;
    OnboardingAnchorScope *scope = new OnboardingAnchorScope(&anchors, column, &window);

    Host()
    {
        new QVBoxLayout(column);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(scope);
        window.resize(300, 400);
    }
    OnboardingAnchor *add(const QString &id)
    {
        auto *anchor = new OnboardingAnchor(id, new QLabel(QStringLiteral("target")));
        column->layout()->addWidget(anchor);
        return anchor;
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};
} // namespace

class TestOnboardingAnchor final : public QObject
{
    Q_OBJECT

private slots:
    void rectOfAShownTargetIsItsGlobalBox()
    {
        Host host;
        OnboardingAnchor *anchor = host.add(QStringLiteral("power_button"));
        QVERIFY(!host.anchors.rectOf(QStringLiteral("power_button"))); // not laid out yet
        QVERIFY(host.show());
        const auto rect = host.anchors.rectOf(QStringLiteral("power_button"));
        QVERIFY(rect);
        QCOMPARE(rect->topLeft(), anchor->child()->mapToGlobal(QPoint(0, 0)));
        QCOMPARE(rect->size(), anchor->child()->size());
        QVERIFY(!host.anchors.rectOf(QStringLiteral("tab_routes")));
        anchor->hide();
        QVERIFY(!host.anchors.rectOf(QStringLiteral("power_button")));
        anchor->show();
        delete anchor; // the screen went away
        QVERIFY(!host.anchors.rectOf(QStringLiteral("power_button")));
        QVERIFY(!host.anchors.elementOf(QStringLiteral("power_button")));
    }

    void theLastRegistrationWins()
    {
        Host host;
        OnboardingAnchor *first = host.add(QStringLiteral("location_chip"));
        OnboardingAnchor *second = host.add(QStringLiteral("location_chip"));
        QCOMPARE(host.anchors.elementOf(QStringLiteral("location_chip")), second);
        // Leaving the registry has to compare the element and not just the id, or the older
        // anchor's end would remove the newer one's entry.
        delete first; // does not take the later one with it
        QCOMPARE(host.anchors.elementOf(QStringLiteral("location_chip")), second);
    }

    void aChangedIdIsFoundUnderTheNewIdOnly()
    {
        Host host;
        OnboardingAnchor *anchor = host.add(QStringLiteral("tab_routes"));
        anchor->setId(QStringLiteral("tab_account"));
        QVERIFY(!host.anchors.elementOf(QStringLiteral("tab_routes")));
        QCOMPARE(host.anchors.elementOf(QStringLiteral("tab_account")), anchor);
    }

    void outsideAnyScopeRegistersNowhere()
    {
        QWidget loose;
        auto *anchor = new OnboardingAnchor(QStringLiteral("invite_chip"), new QLabel, &loose);
        QVERIFY(!anchor->registry());
        QVERIFY(!OnboardingAnchorScope::maybeOf(anchor));
    }

    void followsMovesAndRegistryChanges()
    {
        Host a;
        Host b;
        OnboardingAnchor *anchor = a.add(QStringLiteral("tab_account"));
        QCOMPARE(anchor->registry(), &a.anchors);
        // Adding the anchor to another layout reparents it, with no call on the anchor itself; it
        // has to notice the change and leave the first registry as it joins the second.
        b.column->layout()->addWidget(anchor); // moved under another scope
        QCOMPARE(anchor->registry(), &b.anchors);
        QVERIFY(!a.anchors.elementOf(QStringLiteral("tab_account")));
        QCOMPARE(b.anchors.elementOf(QStringLiteral("tab_account")), anchor);

        OnboardingAnchors replacement;
        b.scope->setAnchors(&replacement);
        QCOMPARE(anchor->registry(), &replacement);
        QVERIFY(!b.anchors.elementOf(QStringLiteral("tab_account")));
        QCOMPARE(replacement.elementOf(QStringLiteral("tab_account")), anchor);
        // The replacement is declared after b and so is destroyed before it; the scope is made to
        // let go of it while both are alive.
        b.scope->setAnchors(nullptr);
        QVERIFY(!replacement.elementOf(QStringLiteral("tab_account")));
    }

    void aTargetUnderAScopeBuiltLaterRegistersWhenShown()
    {
        // Screens are built before they are put under the host: the first show finds the scope.
        auto screen = std::make_unique<QWidget>();
        auto *anchor = new OnboardingAnchor(QStringLiteral("power_button"), new QLabel);
        (new QVBoxLayout(screen.get()))->addWidget(anchor);
        QVERIFY(!anchor->registry());
        Host host;
        host.column->layout()->addWidget(screen.release());
        // Putting the finished screen under the host changes the parent of the screen, not of the
        // anchor inside it, so showing is the moment at which the anchor looks for a scope.
        QVERIFY(host.show());
        QCOMPARE(host.anchors.elementOf(QStringLiteral("power_button")), anchor);
    }

    void aTargetScrolledOutOfViewStillHasItsRect()
    {
        Host host;
        auto *area = new QScrollArea;
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->addSpacing(2000);
        auto *anchor = new OnboardingAnchor(QStringLiteral("invite_chip"), new QLabel(u"x"_qs));
        layout->addWidget(anchor);
        area->setWidget(content);
        host.column->layout()->addWidget(area);
        QVERIFY(host.show());
        area->verticalScrollBar()->setValue(0);
        const auto rect = host.anchors.rectOf(QStringLiteral("invite_chip"));
        QVERIFY(rect);
        // With 2000 px of spacing above the target, a window 400 px high and the bar at 0, the
        // target lies below the window's lower edge. The rectangle keeps that real position and is
        // neither clipped nor left out.
        QVERIFY(rect->top() > host.window.mapToGlobal(QPoint(0, host.window.height())).y());
    }
};

QTEST_MAIN(TestOnboardingAnchor)
#include "tst_onboarding_anchor.moc"
