/*
 * Exercises the JSON preference file and the keychain store against real files and the session's
 * own secret service. A typical preference slot writes through one store, then opens a second on
 * the same path to see what reached the disk. Writes are held in memory first and reach the file
 * on a later turn of the event loop, on flush, at aboutToQuit or when the store is destroyed. The
 * keychain slots accept either a full round trip or a reported failure, and one runs itself again
 * in a child process to lose the bus.
 */
#include "platform/keychain_secure_store.h"
#include "platform/settings_preference_store.h"

#include "support/await_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

class TestPlatformStores final : public QObject
{
    Q_OBJECT

private slots:
    void preferencesKeepTheirTypesAcrossInstances()
    {
        QTemporaryDir dir;
        // The prefs directory does not exist yet, so the store has to create it before the file
        // can be written.
        const QString path = dir.path() + QStringLiteral("/prefs/preferences.json");
        {
            // The scope ends this store before the next one opens. Nothing here flushes or turns
            // the event loop, so it is the destruction that brings the writes to the file.
            SettingsPreferenceStore store(path);
            QVERIFY(store.setString(QStringLiteral("tavrin.account.server_url"),
                                    QStringLiteral("https://a")));
            QVERIFY(store.setBool(QStringLiteral("kill_switch"), true));
            // Above the 32-bit limit of 2,147,483,647, so narrowing to int anywhere on the way
            // would change the value.
            QVERIFY(store.setInt(QStringLiteral("count"), 5'000'000'000LL));
            QVERIFY(store.setStringList(QStringLiteral("split_apps"),
                                        {QStringLiteral("a"), QStringLiteral("b")}));
            QVERIFY(store.setString(QStringLiteral("doomed"), QStringLiteral("x")));
            QVERIFY(store.remove(QStringLiteral("doomed")));
        }
        SettingsPreferenceStore reopened(path);
        QCOMPARE(reopened.string(QStringLiteral("tavrin.account.server_url")),
                 QStringLiteral("https://a"));
        QCOMPARE(reopened.boolean(QStringLiteral("kill_switch")), true);
        QCOMPARE(reopened.integer(QStringLiteral("count")), 5'000'000'000LL);
        QCOMPARE(reopened.stringList(QStringLiteral("split_apps")),
                 QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(!reopened.contains(QStringLiteral("doomed")));
        // A value of another type reads as absent through the typed getters.
        QVERIFY(!reopened.boolean(QStringLiteral("count")));
        QVERIFY(!reopened.string(QStringLiteral("kill_switch")));
    }

    void aBurstOfWritesIsOneFileWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/preferences.json");
        SettingsPreferenceStore store(path);
        // The remainder folds 200 writes onto 20 keys, each overwritten ten times. probe_19 is
        // last set at i = 199, hence the 199 below; probe_0 is last set at i = 180 and then
        // removed.
        for (int i = 0; i < 200; ++i)
            QVERIFY(store.setInt(QStringLiteral("probe_%1").arg(i % 20), i));
        QVERIFY(store.remove(QStringLiteral("probe_0")));
        // Reads see the writes at once; the file is not touched within the turn.
        QCOMPARE(store.integer(QStringLiteral("probe_19")), std::optional<qint64>(199));
        QVERIFY(!QFile::exists(path));
        // QTRY_VERIFY turns the event loop while it waits, which lets the deferred write run.
        QTRY_VERIFY(QFile::exists(path));
        SettingsPreferenceStore reopened(path);
        QCOMPARE(reopened.integer(QStringLiteral("probe_19")), std::optional<qint64>(199));
        QVERIFY(!reopened.contains(QStringLiteral("probe_0")));
    }

    void pendingWritesReachTheFileAtQuit()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/preferences.json");
        SettingsPreferenceStore store(path);
        QVERIFY(store.setBool(QStringLiteral("kill_switch"), true));
        QVERIFY(!QFile::exists(path));
        // What a normal exit emits before the event loop stops turning.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                          Qt::DirectConnection));
        // The direct connection runs the quit handlers before invokeMethod returns, so the file
        // can be read at once. The first store is still alive here, so the value cannot have come
        // from its destructor.
        QCOMPARE(SettingsPreferenceStore(path).boolean(QStringLiteral("kill_switch")), true);
    }

    void unreadablePreferenceFileReadsAsEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/preferences.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{not json");
        f.close();
        SettingsPreferenceStore store(path);
        QVERIFY(!store.contains(QStringLiteral("anything")));
    }

    // One damaged byte: the file is kept aside as it was, said once, and the run writes on.
    void unreadablePreferenceFileIsKeptAsideBeforeAnyWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/preferences.json");
        // The broken word tru spoils the whole document, so even the intact kill_switch before it
        // reads as absent below.
        const QByteArray damaged =
            R"({"kill_switch": true, "auto_connect": tru, "lock_policy": 1})";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
        f.close();

        // Declared outside the store's scope because the callback holds a reference to it, and the
        // count is checked again after the store is gone.
        QStringList reports;
        {
            SettingsPreferenceStore store(path, [&](const QString &line) { reports.append(line); });
            QVERIFY(!store.contains(QStringLiteral("kill_switch")));
            QVERIFY(store.setAsidePath().has_value());
            // The copy must stay in the preference file's own directory.
            QCOMPARE(QFileInfo(*store.setAsidePath()).absolutePath(),
                     QFileInfo(path).absolutePath());
            QFile aside(*store.setAsidePath());
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), damaged);
            QCOMPARE(reports.size(), 1);
            QVERIFY(reports[0].contains(*store.setAsidePath()));

            // Two separate flushed writes show that the setting aside happens once: the second
            // must neither fail nor add a report.
            QVERIFY(store.setBool(QStringLiteral("disable_ipv6"), false));
            QVERIFY(store.flush());
            QVERIFY(store.setString(QStringLiteral("dns_upstream"), QStringLiteral("9.9.9.9:53")));
            QVERIFY(store.flush());
        }
        SettingsPreferenceStore reopened(path);
        // The file now holds valid JSON from the writes above, so a fresh store finds nothing to
        // set aside.
        QVERIFY(!reopened.setAsidePath());
        QCOMPARE(reopened.boolean(QStringLiteral("disable_ipv6")), false);
        QCOMPARE(reopened.string(QStringLiteral("dns_upstream")), QStringLiteral("9.9.9.9:53"));
        QCOMPARE(reports.size(), 1);
    }

    // A write that fails (the file's place is taken, as by a full disk) is said once; the
    // writes after it report their own result and the kept values reach the file.
    void aFailedWriteDoesNotMisreportTheNextOnes()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/preferences.json");
        QStringList reports;
        SettingsPreferenceStore store(path, [&](const QString &line) { reports.append(line); });
        QVERIFY(store.setBool(QStringLiteral("kill_switch"), true));
        // Puts a good file in place first, so that the failure below starts from a store that has
        // already written successfully.
        QVERIFY(store.flush());

        QVERIFY(QFile::remove(path));
        // The path becomes a directory with an entry in it, so a file cannot be put there, and it
        // cannot be removed as an empty one could.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/blocked")));
        const bool accepted = store.setBool(QStringLiteral("auto_connect"), true);
        // setBool may accept the value for a later write or try at once and fail. Both are
        // allowed, but an accepted value must then make flush fail.
        QVERIFY(!accepted || !store.flush());
        // A second flush still fails: the value stays pending and is not dropped after the first
        // attempt.
        QVERIFY(!store.flush());
        // After a failure the setter's result tells of the write itself, so it must be false while
        // the path is blocked. The repeated failures add no report.
        QVERIFY(!store.setInt(QStringLiteral("active_config_index"), 2));
        QCOMPARE(reports.size(), 1);

        QVERIFY(QDir(path).removeRecursively());
        // With the path free again, this one call has to write everything kept in memory: the file
        // is read back below with no flush in between. That brings back kill_switch, whose file
        // was deleted, and auto_connect, which never got out, and 3 replaces the earlier 2.
        QVERIFY(store.setInt(QStringLiteral("active_config_index"), 3));
        QCOMPARE(reports.size(), 1);
        SettingsPreferenceStore reopened(path);
        QCOMPARE(reopened.boolean(QStringLiteral("kill_switch")), true);
        QCOMPARE(reopened.boolean(QStringLiteral("auto_connect")), true);
        QCOMPARE(reopened.integer(QStringLiteral("active_config_index")), std::optional<qint64>(3));
    }

    // Runs against the host's real secret service when the session has one (./test.sh starts an
    // unlocked keyring in its own session bus); otherwise the store must fail cleanly.
    void secureStoreRoundTripOrCleanFailure()
    {
        KeychainSecureStore store(QStringLiteral("tavrin-test"));
        // A random key keeps runs against a real keyring from meeting each other's entries or
        // leftovers.
        const QString key =
            QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The result holds an error when the write failed and is empty on success, hence the
        // inverted checks here and on remove. The check mark in the text shows that non-ASCII
        // characters survive.
        const auto written = awaitTask(store.write(key, QStringLiteral("s3cr3t ✓")));
        if (written) {
            const SecretRead read = awaitTask(store.read(key));
            // A store that cannot be reached must report an error here; an absent key would
            // instead be ok with no value, and callers could not tell the two apart.
            QVERIFY(!read.ok());
            QVERIFY(!read.error->isEmpty());
            QSKIP("no secret service in this session; checked that the store fails cleanly");
        }
        const SecretRead read = awaitTask(store.read(key));
        QVERIFY(read.ok());
        QCOMPARE(read.value, QStringLiteral("s3cr3t ✓"));
        QVERIFY(!awaitTask(store.remove(key)));
        const SecretRead gone = awaitTask(store.read(key));
        QVERIFY(gone.ok());
        QVERIFY(!gone.value);
        QVERIFY(!awaitTask(store.remove(key))); // removing an absent key succeeds
    }

    void secureStoreWithoutASessionBusFailsCleanly()
    {
        // The same slot plays both parts: the variable marks the child, which tests the store and
        // returns. Without this branch each child would start another.
        if (qEnvironmentVariableIsSet("TAVRIN_NO_BUS_CHILD")) {
            KeychainSecureStore store(QStringLiteral("tavrin-test"));
            const auto written = awaitTask(store.write(QStringLiteral("k"), QStringLiteral("v")));
            const SecretRead read = awaitTask(store.read(QStringLiteral("k")));
            QVERIFY(written.has_value());
            QVERIFY(!read.ok());
            return;
        }
        // In a child process with no reachable bus, so this process's connection is untouched.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVRIN_NO_BUS_CHILD"), QStringLiteral("1"));
        // A well-formed address whose socket does not exist, so connecting fails.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent/bus"));
        child.setProcessEnvironment(env);
        // Qt Test runs only the slots named on the command line, so the child skips all the
        // others.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("secureStoreWithoutASessionBusFailsCleanly")});
        QVERIFY(child.waitForFinished(20'000));
        // A Qt Test program exits with 0 only when nothing failed; otherwise the child's own
        // output becomes the message here.
        QVERIFY2(child.exitCode() == 0, child.readAll().constData());
    }
};

QTEST_GUILESS_MAIN(TestPlatformStores)
#include "tst_platform_stores.moc"
