/*
 * Checks the platform adapters against the Linux host: the machine id reader on files made in a
 * temporary directory, the local authenticator, and name lookup through the system's resolver.
 * Asynchronous answers go through awaitTask, so each slot reads as straight-line code. The mapping
 * of lookup errors to NameLookup is tested apart from real lookups, through the static classify
 * and a data table. The slots share no state.
 */
#include "platform/device_info_linux.h"
#include "platform/local_authenticator.h"
#include "platform/name_resolver_system.h"

#include "support/await_task.h"

#include <QTemporaryDir>
#include <QTest>

class TestPlatformSeams final : public QObject
{
    Q_OBJECT

private slots:
    void linuxDeviceInfo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("machine-id"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("4f1c0e2a9b7d4c21a3e5f60718293a4b\n");
        // Closing writes out the buffered text; before that a reader opening the path on its own
        // could find the file empty.
        file.close();
        LinuxDeviceInfo info(path);
        // Never the raw id: the application's own id derived from it, stable across reads.
        QCOMPARE(info.machineId(),
                 std::optional(QStringLiteral("b537cad1816047ecad4d92ee8f1d7a95")));
        QCOMPARE(info.machineId(), info.machineId());
        // Only presence is checked, because the names themselves depend on the host.
        QVERIFY(info.productName().has_value());
        QVERIFY(info.computerName().has_value());

        QCOMPARE(LinuxDeviceInfo(dir.filePath(QStringLiteral("missing"))).machineId(),
                 std::nullopt);
        // An existing but empty file must read like a missing one, not yield an id derived from
        // empty text.
        QFile empty(dir.filePath(QStringLiteral("empty")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QCOMPARE(LinuxDeviceInfo(empty.fileName()).machineId(), std::nullopt);

        // The same id written as a UUID derives the same value; text that is no id gives none.
        QFile dashed(dir.filePath(QStringLiteral("dashed")));
        QVERIFY(dashed.open(QIODevice::WriteOnly));
        // Without its four dashes and in lower case this is the first file's 32 digits, so both
        // differences must be gone before the value is derived.
        dashed.write("4F1C0E2A-9B7D-4C21-A3E5-F60718293A4B\n");
        dashed.close();
        QCOMPARE(LinuxDeviceInfo(dashed.fileName()).machineId(), info.machineId());
        QFile junk(dir.filePath(QStringLiteral("junk")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // This text is exactly 32 characters long, like a real id, so a check of length alone
        // would let it through.
        junk.write("not-a-machine-id-at-all-xxxxxxxx\n");
        junk.close();
        QCOMPARE(LinuxDeviceInfo(junk.fileName()).machineId(), std::nullopt);
    }

    void hostAuthenticatorOnLinuxHasNothing()
    {
        const auto auth = LocalAuthenticator::createSystem();
        QVERIFY(!awaitTask(auth->isDeviceSupported()));
        QVERIFY(!awaitTask(auth->canCheckBiometrics()));
        QVERIFY(awaitTask(auth->enrolledBiometrics()).isEmpty());
        QVERIFY(!awaitTask(auth->authenticate(QStringLiteral("reason"))));
    }

    void systemNameResolver()
    {
        SystemNameResolver resolver;
        QCOMPARE(awaitTask(resolver.lookup(QStringLiteral("localhost"))), NameLookup::resolved);
        // The .invalid domain is reserved and never resolves. Which failure comes back depends on
        // the host's network, so the test only rules out success.
        QVERIFY(awaitTask(resolver.lookup(QStringLiteral("nonexistent.invalid"))) !=
                NameLookup::resolved);
    }

    void lookupFailuresAreTold_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("addresses");
        QTest::addColumn<NameLookup>("expected");
        QTest::newRow("resolved") << int(QHostInfo::NoError) << true << NameLookup::resolved;
        // Success without an address is still no resolution, which is why classify takes the flag
        // besides the error code.
        QTest::newRow("no address") << int(QHostInfo::NoError) << false << NameLookup::unknownName;
        // The resolver answered: the network works, the name just does not exist.
        QTest::newRow("no such name")
            << int(QHostInfo::HostNotFound) << false << NameLookup::unknownName;
        QTest::newRow("no answer")
            << int(QHostInfo::UnknownError) << false << NameLookup::noNetwork;
    }
    void lookupFailuresAreTold()
    {
        QFETCH(int, error);
        QFETCH(bool, addresses);
        QFETCH(NameLookup, expected);
        QCOMPARE(SystemNameResolver::classify(QHostInfo::HostInfoError(error), addresses),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestPlatformSeams)
#include "tst_platform_seams.moc"
