/*
 * Checks that a theme provider combines three inputs: the stored mode, the mode chosen at run time
 * and the host's brightness, which it polls. Results are observed through its changed signal, the
 * preference store and the title bar calls recorded on a fake host channel. Cases fill a Rig, call
 * start() and then let the event loop run, because loading and polling happen there. The last
 * cases test the portal brightness reader over the real session bus and skip without one.
 */
#include "support/await_task.h"
#include "support/fake_host_brightness_reader.h"
#include "support/memory_preference_store.h"
#include "support/recording_host_channel.h"

#include "appearance/theme_provider.h"
#include "platform/portal_brightness_reader.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
const QString kSetDark = QStringLiteral("setDarkTitleBar");
// Poll period given to the provider. The fixed waits below are multiples of it: 3 * kPoll is 60
// ms, room for several reads.
constexpr auto kPoll = std::chrono::milliseconds(20);

// A stand-in for the desktop portal's settings interface.
class FakePortal final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QVariant answer;

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (nameSpace != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant());
        // The portal wraps the value once more, as the real one does.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(answer)));
    }
};
} // namespace

class TstThemeProvider final : public QObject
{
    Q_OBJECT

    struct Rig
    {
        // Members are destroyed in reverse order, so the spy and the provider go before the fakes
        // the provider was built from.
        MemoryPreferenceStore preferences;
        FakeHostBrightnessReader host;
        RecordingHostChannel window;
        std::unique_ptr<ThemeProvider> provider;
        std::unique_ptr<QSignalSpy> changed;

        // Kept apart from construction so that a case can seed the store and the host first. The
        // spy is attached before the event loop runs again, so it catches the notification of the
        // load.
        void start()
        {
            provider = std::make_unique<ThemeProvider>(preferences, host, window.channel(),
                                                       ThemeTimings{kPoll});
            changed = std::make_unique<QSignalSpy>(provider.get(), &ThemeProvider::changed);
        }
        QVariantList titleBar() const { return window.argumentsOf(kSetDark); }
    };

private slots:
    void storedModeIsReadAfterCreation_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<ThemeMode>("mode");
        QTest::newRow("nothing") << QVariant() << ThemeMode::system;
        QTest::newRow("light") << QVariant(QStringLiteral("light")) << ThemeMode::light;
        QTest::newRow("dark") << QVariant(QStringLiteral("dark")) << ThemeMode::dark;
        // Matching is case-sensitive: "Dark" is not "dark" and falls back to system, as does a
        // value that is not text.
        QTest::newRow("unknown text") << QVariant(QStringLiteral("Dark")) << ThemeMode::system;
        QTest::newRow("not a text") << QVariant(1) << ThemeMode::system;
    }
    void storedModeIsReadAfterCreation()
    {
        QFETCH(QVariant, stored);
        QFETCH(ThemeMode, mode);
        Rig rig;
        // An invalid value means no write at all, so the key stays absent in the first row.
        if (stored.isValid())
            QVERIFY(rig.preferences.setValue(QStringLiteral("theme_mode"), stored));
        rig.start();
        QCOMPARE(rig.provider->mode(), ThemeMode::system);
        QVERIFY(!rig.provider->loaded());
        QTRY_VERIFY(rig.provider->loaded());
        QCOMPARE(rig.provider->mode(), mode);
        QVERIFY(rig.changed->count() >= 1); // notified also when nothing was stored
    }

    void systemModeFollowsTheHostAndRepeatsTheTitleBarCall()
    {
        Rig rig;
        rig.host.value = HostBrightness::dark;
        rig.start();
        QTRY_VERIFY(rig.provider->loaded());
        QCOMPARE(rig.provider->platformBrightness(), HostBrightness::dark);
        QCOMPARE(rig.provider->effectiveMode(), ThemeMode::dark);
        QVERIFY(!rig.titleBar().isEmpty());
        QCOMPARE(rig.titleBar().first(), QVariant(true));
        // The call is repeated on every read while the setting stays readable.
        QTRY_VERIFY(rig.titleBar().size() >= 4);

        // The user switches the host to light applications.
        rig.changed->clear();
        // Cleared before the switch, so that calls recorded while the host was dark do not satisfy
        // the waits below.
        rig.window.calls.clear();
        rig.host.value = HostBrightness::light;
        QTRY_COMPARE(rig.provider->platformBrightness(), HostBrightness::light);
        QCOMPARE(rig.changed->count(), 1);
        QTRY_VERIFY(!rig.titleBar().isEmpty());
        QCOMPARE(rig.titleBar().last(), QVariant(false));
        QTest::qWait(3 * kPoll.count());
        QCOMPARE(rig.changed->count(), 1); // an unchanged setting notifies nobody
    }

    void chosenModeOverridesTheHost()
    {
        Rig rig;
        rig.host.value = HostBrightness::light;
        rig.start();
        QTRY_VERIFY(rig.provider->loaded());
        QTRY_VERIFY(!rig.titleBar().isEmpty());
        rig.window.calls.clear();
        awaitTask(rig.provider->setMode(ThemeMode::dark));
        // The host is light, so true can only come from the chosen mode, and the list must hold
        // that one call alone.
        QCOMPARE(rig.titleBar(), QVariantList{true});
        QCOMPARE(rig.preferences.string(QStringLiteral("theme_mode")), QStringLiteral("dark"));
        awaitTask(rig.provider->setMode(ThemeMode::system));
        QCOMPARE(rig.titleBar().last(), QVariant(false));
        // Choosing system removes the key instead of storing a text for it, which is the same
        // state as a store that was never written.
        QVERIFY(!rig.preferences.contains(QStringLiteral("theme_mode")));
        QCOMPARE(rig.provider->effectiveMode(), ThemeMode::light);
    }

    void unreadableHostLeavesTheModeUndecided()
    {
        Rig rig;
        // The case relies on the fake's default value reading as nothing. With no brightness to
        // follow, the effective mode stays system and the title bar is left alone until a mode is
        // chosen.
        rig.start();
        QTRY_VERIFY(rig.provider->loaded());
        QTRY_VERIFY(rig.host.reads >= 3); // it keeps trying every tick
        QCOMPARE(rig.provider->platformBrightness(), HostBrightness::none);
        QCOMPARE(rig.provider->effectiveMode(), ThemeMode::system);
        QVERIFY(rig.titleBar().isEmpty());
        awaitTask(rig.provider->setMode(ThemeMode::light));
        QCOMPARE(rig.titleBar(), QVariantList{false});
    }

    void modeChosenBeforeTheLoadIsKept()
    {
        Rig rig;
        QVERIFY(rig.preferences.setValue(QStringLiteral("theme_mode"), QStringLiteral("dark")));
        rig.start();
        // The choice arrives before the event loop has run the load, so the stored dark must not
        // replace it afterwards. The wait of 40 ms after loading gives a late overwrite time to
        // show.
        awaitTask(rig.provider->setMode(ThemeMode::light));
        QTRY_VERIFY(rig.provider->loaded());
        QTest::qWait(2 * kPoll.count());
        QCOMPARE(rig.provider->mode(), ThemeMode::light);
        QCOMPARE(rig.preferences.string(QStringLiteral("theme_mode")), QStringLiteral("light"));
    }

    void failedWriteReachesTheCallerAfterTheChangeIsShown()
    {
        Rig rig;
        rig.start();
        QTRY_VERIFY(rig.provider->loaded());
        // Set after the load, so that the write is what fails. The task throws, yet the mode stays
        // dark: the change is not rolled back.
        rig.preferences.failAll = true;
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(rig.provider->setMode(ThemeMode::dark)));
        QCOMPARE(rig.provider->mode(), ThemeMode::dark);
    }

    void destroyedWhileWatchingIsQuiet()
    {
        Rig rig;
        rig.host.value = HostBrightness::dark;
        rig.start();
        QTRY_VERIFY(rig.host.reads >= 2);
        rig.provider.reset();
        // Taken after the provider is gone; an unchanged count three periods later shows that no
        // poll survived it. The host belongs to the rig and outlives the provider, so the counter
        // can still be read.
        const int reads = rig.host.reads;
        QTest::qWait(3 * kPoll.count());
        QCOMPARE(rig.host.reads, reads);
    }

    void portalColourScheme_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected"); // -1: unreadable
        QTest::newRow("prefer dark") << QVariant(uint(1)) << int(HostBrightness::dark);
        QTest::newRow("prefer light") << QVariant(uint(2)) << int(HostBrightness::light);
        // Having no preference is a readable answer and counts as light, while a text in place of
        // the number reads as nothing.
        QTest::newRow("no preference") << QVariant(uint(0)) << int(HostBrightness::light);
        QTest::newRow("a text") << QVariant(QStringLiteral("dark")) << -1;
    }
    void portalColourScheme()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus");
        FakePortal portal;
        portal.answer = value;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::ExportAllSlots));
        // A name of this process alone, so parallel test runs do not meet on the bus.
        static int row = 0;
        const QString name = QStringLiteral("com.tavrin.test.portal_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(++row);
        QVERIFY(bus.registerService(name));
        PortalBrightnessReader reader(name);
        const auto read = awaitTask(reader.read());
        // Released before the checks, because a failing check returns at once and would leave the
        // name on the bus.
        bus.unregisterService(name);
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        // An empty read becomes none in the second branch, so it fails the comparison instead of
        // being dereferenced.
        if (expected < 0)
            QVERIFY(!read);
        else
            QCOMPARE(int(read.value_or(HostBrightness::none)), expected);
    }

    void noPortalReadsAsNothing()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        PortalBrightnessReader reader(QStringLiteral("com.tavrin.test.NobodyHere"), 500);
        QVERIFY(!awaitTask(reader.read()));
    }
};

QTEST_MAIN(TstThemeProvider)
#include "tst_theme_provider.moc"
