// A fresh process with nothing loaded yet: the core is not on the library search path, only
// beside the executable.
#include "native/core_console.h"
#include "native/tavrin_ffi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTavrinFfiLoad final : public QObject
{
    Q_OBJECT

private slots:
    void loadsFromTheExecutableFolder()
    {
        // A search path leading into the build's own folder could let the loader find the core by
        // itself, and the test would then pass without the search beside the executable.
        QVERIFY(qEnvironmentVariableIsEmpty("LD_LIBRARY_PATH") ||
                !qEnvironmentVariable("LD_LIBRARY_PATH").contains(u"build/bin"));
        QStringList console;
        CoreConsole::setSinkForTests([&console](const QString &line) { console.append(line); });
        TavrinFFI::init();
        // The sink refers to a local list, so it is removed before the first check that could
        // leave the function early.
        CoreConsole::setSinkForTests({});

        QCOMPARE(console.size(), 1);
        QCOMPARE(console.first(), u"[tavrin-ffi] dylib loaded: "_s + TavrinFFI::loadedFileName());
        QCOMPARE(QFileInfo(TavrinFFI::loadedFileName()).canonicalPath(),
                 QDir(QCoreApplication::applicationDirPath()).canonicalPath());
        // No result is scripted here, so any text will do.
        QVERIFY(!TavrinFFI::getConnectionState().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTavrinFfiLoad)
#include "tst_tavrin_ffi_load.moc"
