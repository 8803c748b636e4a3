/*
 * Checks the wrapper that calls the core library through TavrinFFI: where it finds the library,
 * what a missing library or export does to a call, and how text, NULL, malformed UTF-8, integers
 * and arguments cross the boundary. A stub core gives the answers: a test scripts a result under
 * the name of an export, calls the wrapper, then reads the stub's counters or journal. The stub,
 * the captured console lines and the library the wrapper has loaded are shared by the tests, so
 * init() resets all three before each one.
 */
#include "native/core_call_error.h"
#include "native/core_console.h"
#include "native/tavrin_bridge.h"
#include "native/tavrin_ffi.h"

#include "support/stub_core.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {
QString canonicalFolderOf(const QString &file)
{
    return QFileInfo(file).canonicalPath();
}
} // namespace

class TestTavrinFfi final : public QObject
{
    Q_OBJECT

    StubCore m_stub;
    // Filled by the sink set in initTestCase() and cleared before each test, so a size of 1 means
    // that this test's load wrote exactly one line.
    QStringList m_console;

    // Drops the search override and then the loaded library, so that the next call searches again
    // in the default places. Without the second step a library loaded by an earlier test would go
    // on answering.
    void useDefaultSearch()
    {
        TavrinFFI::setSearchOverride(std::nullopt);
        TavrinFFI::forgetLibraryForTests();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_stub.isLoaded(), qPrintable(m_stub.loadError()));
        // The sink keeps a pointer to this object, which is why cleanupTestCase() puts an empty
        // one in its place.
        CoreConsole::setSinkForTests([this](const QString &line) { m_console.append(line); });
    }

    void init()
    {
        m_stub.reset();
        m_console.clear();
        useDefaultSearch();
    }

    void cleanupTestCase()
    {
        useDefaultSearch();
        CoreConsole::setSinkForTests({});
    }

    void loadsFromTheExecutableFolder()
    {
        // The test executables are not on the library search path; the stand-in lies beside them.
        TavrinFFI::init();
        QCOMPARE(m_console.size(), 1);
        QCOMPARE(m_console.first(), u"[tavrin-ffi] dylib loaded: "_s + TavrinFFI::loadedFileName());
        // Both sides are made canonical, so a symbolic link on the way to the build folder does
        // not make equal folders look different.
        QCOMPARE(canonicalFolderOf(TavrinFFI::loadedFileName()),
                 QDir(QCoreApplication::applicationDirPath()).canonicalPath());
        QCOMPARE(TavrinFFI::getConnectionState(), u"disconnected"_s);
    }

    // A failed load is not final: after init() and two calls have failed, a library put into the
    // searched folder is picked up by the next call, with no reset in between.
    void absentLibraryPutInPlaceLater()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The override points at an empty folder, so the library beside the executable, which the
        // default search finds, is out of reach.
        TavrinFFI::setSearchOverride(TavrinFFI::SearchOverride{{}, folder.path()});

        TavrinFFI::init();
        QCOMPARE(m_console.size(), 1);
        QVERIFY(m_console.first().startsWith(u"[tavrin-ffi] dylib load FAILED: "));
        QVERIFY_THROWS_EXCEPTION(CoreCallError, TavrinFFI::getConnectionState());
        // Asked a second time because the first failure must not leave the wrapper looking loaded.
        QVERIFY_THROWS_EXCEPTION(CoreCallError, TavrinFFI::getConnectionState());

        const QString target =
            QDir(folder.path()).filePath(QFileInfo(StubCore::libraryPath()).fileName());
        QVERIFY(QFile::copy(StubCore::libraryPath(), target));
        // A separate copy is a separate instance; it only has to answer.
        QCOMPARE(TavrinFFI::getConnectionState(), u"disconnected"_s);
        // It must be the copy that answers, not the library beside the executable.
        QCOMPARE(QFileInfo(TavrinFFI::loadedFileName()).canonicalFilePath(),
                 QFileInfo(target).canonicalFilePath());
    }

    void missingExportFailsEveryUse()
    {
        const QString variant = StubCore::missingExportLibraryPath();
        QVERIFY(QFileInfo::exists(variant));
        TavrinFFI::setSearchOverride(TavrinFFI::SearchOverride{{}, QFileInfo(variant).path()});

        // The second round shows that a failed lookup is not remembered as a usable function: both
        // uses raise, and both messages name the export.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                TavrinFFI::getListenAddr();
                QFAIL("a missing export must raise");
            } catch (const CoreCallError &e) {
                QVERIFY2(e.text().contains(u"TavrinGetListenAddr"), qPrintable(e.text()));
            }
        }
        // The rest of the library still works, and the bridge turns the failure into "".
        QCOMPARE(TavrinFFI::getConnectionState(), u"disconnected"_s);
        QCOMPARE(TavrinBridge::getListenAddr(), QString());
    }

    void textResults_data()
    {
        QTest::addColumn<QString>("text");
        // An empty string is a proper result and comes back as one; only NULL raises, as
        // nullResultRaisesAndIsNotReleased() checks.
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << u"connected"_s;
        QTest::newRow("cyrillic") << u"Ошибка: сервер недоступен"_s;
        // The last character lies outside the basic plane: four bytes in UTF-8 and two code units
        // in a QString.
        QTest::newRow("mixed scripts") << u"错误 ✓ 🚀"_s;
    }

    void textResults()
    {
        QFETCH(QString, text);
        m_stub.scriptResult(u"TavrinGetConnectionState"_s, text);
        QCOMPARE(TavrinFFI::getConnectionState(), text);
        const auto counters = m_stub.counters();
        // The wrapper must give each returned string back to the core exactly once: freed 0 would
        // be a leak, freed 2 a double release.
        QCOMPARE(counters.returned, 1);
        QCOMPARE(counters.freed, 1);
        QCOMPARE(counters.outstanding, 0);
    }

    void nullResultRaisesAndIsNotReleased()
    {
        m_stub.scriptNull(u"TavrinGetStats"_s);
        try {
            TavrinFFI::getStats();
            QFAIL("NULL must raise");
        } catch (const CoreCallError &e) {
            QCOMPARE(e.text(), u"TavrinGetStats returned NULL"_s);
        }
        const auto counters = m_stub.counters();
        // There is no string to give back, so the release function must not be called, not even
        // with a pointer the stub never handed out.
        QCOMPARE(counters.freed, 0);
        QCOMPARE(counters.unknownFrees, 0);
    }

    void malformedUtf8RaisesAndIsReleased_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::newRow("truncated sequence") << u"c3"_s;
        // The stray byte 80 stands between valid letters, so the whole text is refused, not just
        // cut at the bad place.
        QTest::newRow("lone continuation") << u"41804142"_s;
        QTest::newRow("overlong") << u"c0af"_s;
        QTest::newRow("surrogate") << u"eda080"_s;
        // These bytes would give U+110000, one past the last code point.
        QTest::newRow("beyond U+10FFFF") << u"f4908080"_s;
    }

    void malformedUtf8RaisesAndIsReleased()
    {
        QFETCH(QString, hex);
        m_stub.scriptBytes(u"TavrinGetPolicyStatus"_s, hex);
        QVERIFY_THROWS_EXCEPTION(CoreCallError, TavrinFFI::getPolicyStatus());
        // The string is released although decoding it raised; a release placed only after a
        // successful decode would leave outstanding at 1.
        const auto counters = m_stub.counters();
        QCOMPARE(counters.returned, 1);
        QCOMPARE(counters.freed, 1);
        QCOMPARE(counters.outstanding, 0);
    }

    void argumentsReachTheCoreIntact()
    {
        m_stub.scriptResult(u"TavrinSetDNSUpstream"_s, QString());
        m_stub.scriptResult(u"TavrinSetPolicyCategoryEnabled"_s, QString());
        QCOMPARE(TavrinFFI::setDnsUpstream(u"днс.рф:53"_s), QString());
        QCOMPARE(TavrinFFI::setPolicyCategoryEnabled(u"соцсети"_s, true), QString());
        const auto dns = m_stub.journal(u"TavrinSetDNSUpstream"_s);
        QCOMPARE(dns.size(), 1);
        QCOMPARE(dns.first()[u"args"_s].toArray().first().toString(), u"днс.рф:53"_s);
        const auto category = m_stub.journal(u"TavrinSetPolicyCategoryEnabled"_s);
        QCOMPARE(category.size(), 1);
        const auto args = category.first()[u"args"_s].toArray();
        QCOMPARE(args.at(0).toString(), u"соцсети"_s);
        // The flag crosses as an integer, so true has to appear in the journal as 1.
        QCOMPARE(args.at(1).toVariant().toString(), u"1"_s);
    }

    void autostartFlag_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("installed");
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("one") << 1 << true;
        // Any value but zero means installed; -7 rules out a test for exactly 1 or for a positive
        // number.
        QTest::newRow("other non-zero") << -7 << true;
    }

    void autostartFlag()
    {
        QFETCH(int, value);
        QFETCH(bool, installed);
        m_stub.scriptInt(u"TavrinIsAutostartInstalled"_s, value);
        QCOMPARE(TavrinFFI::isAutostartInstalled(), installed);
    }

    // init() has made the wrapper forget the library, so the eight calls can meet in the first
    // load. Each must still get the answer.
    void firstLoadFromManyThreads()
    {
        QList<QFuture<QString>> calls;
        for (int i = 0; i < 8; ++i)
            calls.append(QtConcurrent::run([] { return TavrinFFI::getConnectionState(); }));
        for (auto &call : calls)
            QCOMPARE(call.result(), u"disconnected"_s);
        // Read only after every result has been waited for, so no call still holds a string.
        QCOMPARE(m_stub.counters().outstanding, 0);
    }
};

QTEST_GUILESS_MAIN(TestTavrinFfi)
#include "tst_tavrin_ffi.moc"
