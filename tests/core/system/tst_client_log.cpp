/*
 * Checks the client log through its real file: where it is created, how a line looks, when it
 * rotates into a ".1" copy, and that lines keep their order. The tests call ClientLog::flush()
 * before they look at the file, so that pending lines have been written. They share one temporary
 * directory, which init() makes the app-data folder again and clears of both log files before each
 * test.
 */
#include "system/client_log.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestClientLog final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString logPath() const { return m_dir.path() + QStringLiteral("/tavrin/tavrin-client.log"); }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failing QVERIFY returns from this helper only; the calling test carries on and has to
    // notice through its own checks.
    static void writeBytes(const QString &path, qint64 size)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(f.write(QByteArray(size, 'x')) == size);
    }

private slots:
    void init()
    {
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
        qputenv("LOCALAPPDATA", m_dir.path().toUtf8());
        QFile::remove(logPath());
        QFile::remove(logPath() + QStringLiteral(".1"));
    }

    void firstAppendCreatesTheFolderAndFormatsTheLine()
    {
        QCOMPARE(clientLogPath().value(), logPath());
        clientLog(QStringLiteral("[tunnel_provider] hello — ünïcode"));
        ClientLog::flush();
        const QString text = QString::fromUtf8(read(logPath()));
        static const QRegularExpression line(QStringLiteral(
            R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} \[tunnel_provider\] hello — ünïcode\n$)"));
        QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
    }

    void rotatesOnlyAboveTheLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rotated");
        // 2 MiB is 2 * 1024 * 1024 = 2,097,152 bytes. A file of just that size is still appended
        // to; one more byte makes the next line rotate it.
        QTest::newRow("exactly 2 MiB") << qint64(2'097'152) << false;
        QTest::newRow("one byte more") << qint64(2'097'153) << true;
    }

    void rotatesOnlyAboveTheLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, rotated);
        // The seed line is there to create the folder, which opening a file in writeBytes() would
        // not do.
        clientLog(QStringLiteral("seed"));
        ClientLog::flush();
        writeBytes(logPath(), size);
        writeBytes(logPath() + QStringLiteral(".1"), 3); // an older copy gets replaced
        clientLog(QStringLiteral("next"));
        ClientLog::flush();
        const QByteArray current = read(logPath());
        if (rotated) {
            QCOMPARE(QFileInfo(logPath() + QStringLiteral(".1")).size(), size);
            QVERIFY(current.endsWith(" next\n"));
            QVERIFY(current.size() < 100); // the line started a new file
        } else {
            QCOMPARE(QFileInfo(logPath() + QStringLiteral(".1")).size(), qint64(3));
            QVERIFY(current.size() > size);
        }
    }

    void keepsOrderWhenAnAppendIsSlow()
    {
        int calls = 0;
        ClientLog::setBeforeAppendHook([&calls] {
            // If appends ran side by side, the second line would overtake the first during these
            // 50 ms.
            if (calls++ == 0)
                QThread::msleep(50); // only the first append is slow
        });
        clientLog(QStringLiteral("first"));
        clientLog(QStringLiteral("second"));
        ClientLog::flush();
        // The hook refers to a local variable, so it must be gone before the test returns, and
        // only after the flush, when no queued append can still call it.
        ClientLog::setBeforeAppendHook({});
        const QByteArray text = read(logPath());
        QVERIFY(text.indexOf(" first\n") >= 0);
        QVERIFY(text.indexOf(" first\n") < text.indexOf(" second\n"));
    }

    void noFileWithoutAnAppDataFolder()
    {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("LOCALAPPDATA");
        // HOME is removed as well, since the folder could otherwise be derived from it. It comes
        // back only after the flush, so that the queued line is handled while no folder can be
        // found.
        const QByteArray home = qgetenv("HOME");
        qunsetenv("HOME");
        QVERIFY(!clientLogPath());
        clientLog(QStringLiteral("console only"));
        ClientLog::flush();
        qputenv("HOME", home);
        QVERIFY(!QFile::exists(logPath()));
    }
};

QTEST_GUILESS_MAIN(TestClientLog)
#include "tst_client_log.moc"
