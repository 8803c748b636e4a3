/*
 * Checks how a reduced-motion preference follows the answers of its reader, and how a reader of
 * the desktop portal turns D-Bus replies and signals into an optional boolean. The preference runs
 * against an in-memory fake reader. The portal cases use the real session bus, where this same
 * process registers a fake portal under its own name, and they skip when there is no bus. An empty
 * answer stands for a host without a usable setting.
 */
#include "appearance/motion_preference.h"
#include "platform/portal_motion_reader.h"

#include "support/await_task.h"
#include "support/fake_reduced_motion_reader.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

namespace {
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
        if (nameSpace != QLatin1String("org.gnome.desktop.interface") ||
            key != QLatin1String("enable-animations"))
            return QDBusVariant(QVariant());
        // The portal wraps the value once more, as the real one does.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(answer)));
    }
};

// The fake portal registered under a name of this process alone, so parallel runs do not meet.
struct PortalOnBus
{
    FakePortal portal;
    QString name;
    bool ok = false;

    PortalOnBus()
    {
        // Static, so that data rows get different names: process 4711 claims motion_4711_1, then
        // motion_4711_2.
        static int row = 0;
        name = QStringLiteral("com.tavrin.test.motion_%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(++row);
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The object goes up before the name, so whoever sees the name finds an object behind it.
        // If the object cannot be registered, the name is not claimed and ok stays false.
        ok = bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                QDBusConnection::ExportAllSlots) &&
             bus.registerService(name);
    }
    ~PortalOnBus()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Released here so that the next case can register at the same object path.
        bus.unregisterService(name);
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    }
    void announce(const QString &nameSpace, const QString &key, bool value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        // Wrapped in QDBusVariant so that the third argument travels as a variant, as the answers
        // of Read do.
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection::sessionBus().send(signal);
    }
};
} // namespace

class TestMotionPreference final : public QObject
{
    Q_OBJECT

private slots:
    void readsOnceAtStartThenOnEveryAnnouncement()
    {
        FakeReducedMotionReader reader;
        reader.value = true;
        MotionPreference motion(reader);
        QSignalSpy changed(&motion, &MotionPreference::changed);
        // The constructor must not have delivered an answer yet; it arrives once the event loop
        // runs in QTRY_VERIFY.
        QVERIFY(!motion.loaded());
        QVERIFY(!motion.reduceMotion()); // motion allowed until the host answered
        QTRY_VERIFY(motion.loaded());
        QVERIFY(motion.reduceMotion());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(reader.reads, 1);

        reader.announce(true); // the same answer: read, but nothing to tell
        QTRY_COMPARE(reader.reads, 2);
        QCOMPARE(changed.size(), 1);
        reader.announce(false);
        QTRY_COMPARE(changed.size(), 2);
        QVERIFY(!motion.reduceMotion());
        // Going from false to no setting leaves the result unchanged, so the wait is on the reads:
        // one at start and one for each of three announcements.
        reader.announce(std::nullopt); // no setting: motion allowed
        QTRY_COMPARE(reader.reads, 4);
        QVERIFY(!motion.reduceMotion());
    }

    void portalEnableAnimations_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected"); // -1: none
        // The setting enables animations while the reader reports reduced motion, so true becomes
        // 0 and false becomes 1. The number and the text must be refused, although
        // QVariant::toBool() would turn both into false.
        QTest::newRow("animations on") << QVariant(true) << 0;
        QTest::newRow("animations off") << QVariant(false) << 1;
        QTest::newRow("a number") << QVariant(uint(0)) << -1;
        QTest::newRow("a text") << QVariant(QStringLiteral("false")) << -1;
    }
    void portalEnableAnimations()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        PortalOnBus bus;
        QVERIFY(bus.ok);
        bus.portal.answer = value;
        PortalMotionReader reader(bus.name);
        const std::optional<bool> read = awaitTask(reader.read());
        QCOMPARE(read.has_value(), expected >= 0);
        if (read)
            QCOMPARE(int(*read), expected);
    }

    void portalAnnouncesOnlyItsSetting()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        PortalOnBus bus;
        QVERIFY(bus.ok);
        PortalMotionReader reader(bus.name);
        QSignalSpy changed(&reader, &ReducedMotionReader::settingChanged);
        bus.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                     true);
        // The bus keeps one sender's messages in order, so once this signal is counted the
        // unrelated one before it has been handled too. The short extra wait would expose a second
        // notification.
        bus.announce(QStringLiteral("org.gnome.desktop.interface"),
                     QStringLiteral("enable-animations"), false);
        QTRY_COMPARE(changed.size(), 1);
        QTest::qWait(20);
        QCOMPARE(changed.size(), 1);
    }

    void noPortalReadsAsNothing()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        PortalMotionReader reader(QStringLiteral("com.tavrin.test.NobodyHere"), 500);
        QVERIFY(!awaitTask(reader.read()));
    }
};

QTEST_MAIN(TestMotionPreference)
#include "tst_motion_preference.moc"
