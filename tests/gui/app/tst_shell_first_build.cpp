#include "support/app_scope_rig.h"
#include "support/focus_chain.h"

#include "app/auth_gate.h"
#include "app/tavrin_app.h"
#include "screens/signin/login_screen.h"
#include "widgets/kit_timings.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTest>

namespace {
// Counts the style changes every widget receives from the moment it is made.
class StyleChanges final : public QObject
{
public:
    StyleChanges() { qApp->installEventFilter(this); }
    ~StyleChanges() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(StyleChanges)

    QHash<const QObject *, int> counts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange && watched->isWidgetType())
            ++counts[watched];
        return false;
    }
};

QStringList focusOrder(QWidget *screen)
{
    return FocusChain::stopNames(screen->focusProxy() ? screen->focusProxy() : screen, screen);
}
} // namespace

// A window made while the account is already read opens on the sign-in screen in its first frame:
// that screen is built and styled once, inside the window, and the look not shown joins the sheet
// without restyling it or changing its frame.
class TstShellFirstBuild final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KitTimings::setCurrent(KitTimings().scaled(0.05)); }

    void aSignInScreenBuiltWithTheWindowIsStyledOnce()
    {
        AppScopeRig rig;
        rig.loadedAccount();
        QVERIFY(QTest::qWaitFor([&rig] { return rig.scope().lock().loaded(); }, 5000));
        QVERIFY(qApp->styleSheet().isEmpty());

        const StyleChanges changes;
        TavrinApp app(rig.scope());
        QCOMPARE(app.gate()->screen(), AuthGateScreen::signIn);
        QPointer<LoginScreen> screen = app.findChild<LoginScreen *>();
        QVERIFY(screen);
        // The sheet came in for the screen with both looks, before the screen was built.
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("[themeLook=\"light\"]")));
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("[themeLook=\"dark\"]")));

        // Made inside the window: not styled again for each parent it was moved under.
        QVERIFY(changes.counts.value(screen) <= 1);
        QVERIFY(changes.counts.value(app.gate()) <= 1);
        const QHash<const QObject *, int> built = changes.counts;
        QList<QPointer<QWidget>> parts;
        for (QWidget *w : screen->findChildren<QWidget *>())
            parts.append(w);
        app.resize(420, 760);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        const QImage first = app.grab().toImage();
        const QStringList order = focusOrder(screen);
        QVERIFY(order.contains(QStringLiteral("login-email")));
        // The turns after the first frame: the look not shown joins, the sign-up form is built.
        for (int turn = 0; turn < 8; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(screen);

        QStringList restyled;
        for (const QPointer<QWidget> &w : std::as_const(parts)) {
            if (w && changes.counts.value(w) != built.value(w))
                restyled.append(QString::fromLatin1(w->metaObject()->className()) + u'/' +
                                w->objectName());
        }
        QVERIFY2(restyled.isEmpty(), qPrintable(restyled.join(u' ')));
        QCOMPARE(app.grab().toImage(), first);
        QCOMPARE(focusOrder(screen), order);
    }
};

QTEST_MAIN(TstShellFirstBuild)
#include "tst_shell_first_build.moc"
