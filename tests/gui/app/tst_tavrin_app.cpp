#include "support/app_scope_rig.h"

#include "app/auth_gate.h"
#include "app/tavrin_app.h"
#include "theme/apply_theme.h"
#include "theme/theme.h"
#include "widgets/kit_timings.h"

#include <QApplication>
#include <QImage>
#include <QTest>

// The window's first frame, the gate's progress indicator, is drawn before the application has
// its style sheet; the sheet joins afterwards and must not change a pixel of it.
class TstTavrinApp final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KitTimings::setCurrent(KitTimings().scaled(0.05)); }

    void theFirstFrameIsTheSameBeforeAndAfterTheSheetJoins()
    {
        AppScopeRig rig;
        rig.secrets.holdReads = true; // start-up is still reading the stored session
        TavrinApp app(rig.scope());
        app.resize(420, 760);
        QCOMPARE(app.gate()->screen(), AuthGateScreen::progress);
        QVERIFY(qApp->styleSheet().isEmpty());

        const QImage first = app.grab().toImage();
        // The frame is in the theme's colours, not the toolkit's.
        QCOMPARE(first.pixelColor(10, 10), Theme::current().palette.color(QPalette::Window));

        completeThemeLook();
        QVERIFY(!qApp->styleSheet().isEmpty());
        QCOMPARE(app.grab().toImage(), first);
        rig.secrets.releaseReads();
    }
};

QTEST_MAIN(TstTavrinApp)
#include "tst_tavrin_app.moc"
