/*
 * Checks how DeviceIdService puts a DeviceIdentity together from a fake device and an in-memory
 * secure store. The machine identifier is preferred; without one, a random UUID is made and kept
 * in the store for later runs. A service loads its identity once and answers later get() calls
 * with the same value. The remaining tests fix the JSON form of the identity and the keyed proof
 * that withSignupProof() adds to it.
 */
#include "account/device_id_service.h"

#include "support/await_task.h"
#include "support/fake_device_info.h"
#include "support/memory_secure_store.h"

#include <QRegularExpression>
#include <QTest>

using json = nlohmann::ordered_json;

class TestDeviceIdService final : public QObject
{
    Q_OBJECT

private slots:
    void machineIdentifierWins()
    {
        MemorySecureStore secrets;
        FakeDeviceInfo device;
        // Both values carry blanks on purpose: the service has to trim them, or the same machine
        // could be reported under two identifiers.
        device.machine = QStringLiteral("  0123abcd  ");
        device.product = QStringLiteral(" Test OS 2 ");
        DeviceIdService service(secrets, device, QStringLiteral("1.2.3"));
        const DeviceIdentity id = awaitTask(service.get());
        QCOMPARE(id.deviceId, QStringLiteral("0123abcd"));
        QCOMPARE(id.hwIdKind, QStringLiteral("machine_guid"));
        QCOMPARE(id.osVersion, QStringLiteral("Test OS 2"));
        QCOMPARE(id.deviceModel, QStringLiteral("test-host"));
        QCOMPARE(id.appVersion, QStringLiteral("1.2.3"));
        QVERIFY(!id.platform.isEmpty());
        QVERIFY(secrets.calls.isEmpty()); // the fallback key is neither read nor written
    }

    // Both get() calls are made before either is awaited, so the second cannot rely on a finished
    // result. The third call comes after the load and must be answered from what the service kept.
    void concurrentFirstCallersShareOneLoad()
    {
        MemorySecureStore secrets;
        FakeDeviceInfo device;
        DeviceIdService service(secrets, device, QStringLiteral("1.0"));
        auto a = service.get();
        auto b = service.get();
        const DeviceIdentity first = awaitTask(std::move(a));
        const DeviceIdentity second = awaitTask(std::move(b));
        QVERIFY(second == first);
        const DeviceIdentity third = awaitTask(service.get());
        QVERIFY(third == first);
        // Three calls, one device query and one store write. A second load could generate another
        // UUID and give two callers different identifiers.
        QCOMPARE(device.machineIdQueries, 1);
        QCOMPARE(secrets.calls.count(QStringLiteral("write qwd_device_id_v1")), 1);
    }

    void fallbackUuidIsStoredAndReused()
    {
        MemorySecureStore secrets;
        FakeDeviceInfo device;
        device.machine = QString(); // empty counts as none
        QString stored;
        {
            // The inner scope ends the first service before nextRun is built, so the identifier
            // can be carried over by the store alone.
            DeviceIdService service(secrets, device, QStringLiteral("1.0"));
            const DeviceIdentity id = awaitTask(service.get());
            QCOMPARE(id.hwIdKind, QStringLiteral("cookie"));
            // The pattern asks for a random (version 4) UUID in lower case without braces: the
            // third group starts with 4 and the fourth with 8, 9, a or b.
            QVERIFY(
                QRegularExpression(
                    QStringLiteral(
                        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(id.deviceId)
                    .hasMatch());
            stored = secrets.valueOf(QStringLiteral("qwd_device_id_v1"));
            QCOMPARE(stored, id.deviceId);
        }
        DeviceIdService nextRun(secrets, device, QStringLiteral("1.0"));
        QCOMPARE(awaitTask(nextRun.get()).deviceId, stored);

        // A store that can neither read nor write still gives an identifier for the run.
        MemorySecureStore broken;
        // The new UUID can be neither found nor saved here, so the second get() below matches only
        // because the service itself remembers it.
        broken.unreadable = broken.unwritable = true;
        DeviceIdService unlucky(broken, device, QStringLiteral("1.0"));
        const DeviceIdentity id = awaitTask(unlucky.get());
        QCOMPARE(id.hwIdKind, QStringLiteral("cookie"));
        QCOMPARE(awaitTask(unlucky.get()).deviceId, id.deviceId);
    }

    // An empty version and "0.0.0" both count as not set, and the version of the application is
    // reported in their place.
    void placeholderVersionFallsBackToApplication_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("empty") << QString();
        QTest::newRow("zero") << QStringLiteral("0.0.0");
    }
    void placeholderVersionFallsBackToApplication()
    {
        QFETCH(QString, version);
        // The application version is shared by the whole process, so the test clears it again at
        // its end for the tests that follow.
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
        MemorySecureStore secrets;
        FakeDeviceInfo device;
        // An unknown system name and computer name give empty strings in the identity and do not
        // fail the load.
        device.product.reset();
        device.computer.reset();
        DeviceIdService service(secrets, device, version);
        const DeviceIdentity id = awaitTask(service.get());
        QCOMPARE(id.appVersion, QStringLiteral("9.8.7"));
        QVERIFY(id.osVersion.isEmpty() && id.deviceModel.isEmpty());
        QCoreApplication::setApplicationVersion(QString());
    }

    void jsonFormLeavesEmptyValuesOut()
    {
        DeviceIdentity id;
        id.deviceId = QStringLiteral("d");
        id.platform = QStringLiteral("windows");
        id.appVersion = QStringLiteral("1.0");
        // The dump is compared as text, so the order of the keys counts too; ordered_json keeps
        // them as inserted. The empty osVersion and deviceModel are left out, but hw_id_kind is
        // written even when empty.
        QCOMPARE(
            id.toJson().dump(),
            std::string(
                R"({"device_id":"d","platform":"windows","hw_id_kind":"","app_version":"1.0"})"));
        // The arguments are nonce, provider and token, while the JSON has provider, token and
        // nonce, placed before app_version. Three different values make a mix-up visible.
        const DeviceIdentity proven =
            id.withProof(QStringLiteral("n"), QStringLiteral("hmac_build"), QStringLiteral("t"));
        QCOMPARE(proven.toJson().dump(),
                 std::string(R"({"device_id":"d","platform":"windows","hw_id_kind":"",)"
                             R"("attestation_provider":"hmac_build","attestation_token":"t",)"
                             R"("attestation_nonce":"n","app_version":"1.0"})"));
    }

    void keyProofVectors_data()
    {
        QTest::addColumn<QString>("nonce");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("proof");
        // Thirty-two bytes counting up from 00 to 1f, written as 64 hex digits. The key is passed
        // as hex text, and the proof comes back as hex too.
        const QString key =
            QStringLiteral("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
        QTest::newRow("vector")
            << "nonce-1" << key
            << "e8c90ebbfc0cc133ed532667cca83909caeee3c4191728c75a816ddac8c985a5";
        // Blanks around the key and the case of its digits must not matter, so this row expects
        // the same proof as the one before.
        QTest::newRow("upper-case key, blanks")
            << "nonce-1" << (QStringLiteral("  ") + key.toUpper() + QStringLiteral(" "))
            << "e8c90ebbfc0cc133ed532667cca83909caeee3c4191728c75a816ddac8c985a5";
        // From here on the input is unusable, and buildKeyProof() answers with an empty string
        // instead of a proof made with a wrong or shortened key.
        QTest::newRow("empty nonce") << "" << key << "";
        QTest::newRow("empty key") << "nonce-1"
                                   << ""
                                   << "";
        QTest::newRow("odd key") << "nonce-1"
                                 << "abc"
                                 << "";
        QTest::newRow("non-hex pair") << "nonce-1"
                                      << "zz01"
                                      << "";
        // The length is even, so only a strict check of each character refuses this key. A number
        // parser that allows a sign would read "+1" as the byte 1.
        QTest::newRow("signed pair") << "nonce-1"
                                     << "+1ab"
                                     << "";
    }
    void keyProofVectors()
    {
        QFETCH(QString, nonce);
        QFETCH(QString, key);
        QFETCH(QString, proof);
        QCOMPARE(DeviceIdService::buildKeyProof(nonce, key), proof);
    }

    void builtInKeyProof()
    {
        // Without a key argument the built-in key is used. Its value is not known to the test, so
        // only the shape, 32 bytes as lower-case hex, and the repeatability of the proof are
        // checked.
        const QString proof = DeviceIdService::buildKeyProof(QStringLiteral("n-123"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(proof).hasMatch());
        QCOMPARE(DeviceIdService::buildKeyProof(QStringLiteral("n-123")), proof);

        MemorySecureStore secrets;
        FakeDeviceInfo device;
        device.machine = QStringLiteral("m");
        DeviceIdService service(secrets, device, QStringLiteral("1.0"));
        const DeviceIdentity withProof =
            awaitTask(service.withSignupProof(QStringLiteral("n-123")));
        QCOMPARE(withProof.attestationToken, proof);
        QCOMPARE(withProof.attestationProvider, QStringLiteral("hmac_build"));
        QCOMPARE(withProof.attestationNonce, QStringLiteral("n-123"));
        // An empty nonce yields no proof, and the identity is then the same as the plain one from
        // get().
        QVERIFY(awaitTask(service.withSignupProof(QString())) == awaitTask(service.get()));
    }
};

QTEST_GUILESS_MAIN(TestDeviceIdService)
#include "tst_device_id_service.moc"
