#include "screens/qr/qr_camera_feed_loader.h"

#include "platform/loadable_module.h"
#include "screens/qr/qr_camera_feed.h"
#include "screens/qr/qr_module_preload.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTest>

#include <memory>

class TestQrCameraFeedLoader final : public QObject
{
    Q_OBJECT

private slots:
    // First: nothing here has loaded a module yet.
    void preloadLoadsBothModules()
    {
        // QLibrary tells of a library loaded through any of its instances.
        const QString camera = QrCameraFeedLoader::modulePath();
        const QString codec = LoadableModule::pathOf(QStringLiteral("tavrin_qr_codec"));
        QVERIFY(!QLibrary(camera).isLoaded());
        QVERIFY(!QLibrary(codec).isLoaded());
        QrModulePreload::start();
        QrModulePreload::wait();
        QVERIFY(QLibrary(camera).isLoaded());
        QVERIFY(QLibrary(codec).isLoaded());
        // The feed made afterwards comes from the module loaded.
        std::unique_ptr<QrCameraFeed> feed(QrCameraFeedLoader::create(nullptr));
        QVERIFY(feed);
    }

    void missingModuleSaysWhy()
    {
        const QString path = QDir::temp().filePath(QStringLiteral("no-such-camera-module.so"));
        const QrCameraFeedLoader::Loaded loaded = QrCameraFeedLoader::load(path);
        QVERIFY(!loaded.factory);
        QVERIFY2(loaded.error.contains(QStringLiteral("no-such-camera-module")),
                 qPrintable(loaded.error));
    }

    void notAModuleSaysWhy()
    {
        // A library without the factory, loaded already.
        const QrCameraFeedLoader::Loaded loaded =
            QrCameraFeedLoader::load(QStringLiteral("libQt6Core.so.6"));
        QVERIFY(!loaded.factory);
        QVERIFY(!loaded.error.isEmpty());
    }

    void builtModuleLoadsBesideTheExecutable()
    {
        // Tests run from the build's bin folder, like the client; the module links against the
        // scanner's feed interface that the executable exports.
        QCOMPARE(QFileInfo(QrCameraFeedLoader::modulePath()).absolutePath(),
                 QFileInfo(qEnvironmentVariable("TAVRIN_TEST_BIN_DIR")).absoluteFilePath());
        const QrCameraFeedLoader::Loaded loaded =
            QrCameraFeedLoader::load(QrCameraFeedLoader::modulePath());
        QVERIFY2(loaded.factory, qPrintable(loaded.error));
        // A feed of the host's cameras (this machine may have none), of the scanner's type.
        std::unique_ptr<QrCameraFeed> feed(loaded.factory(nullptr));
        QVERIFY(qobject_cast<QrCameraFeed *>(feed.get()));
        QVERIFY(feed->preferredCamera() >= 0);
        QVERIFY(!feed->torchSupported()); // nothing open yet
    }
};

QTEST_MAIN(TestQrCameraFeedLoader)
#include "tst_qr_camera_feed_loader.moc"
