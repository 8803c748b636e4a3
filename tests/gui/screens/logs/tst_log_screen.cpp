/*
 * Tests the log viewer against real files in a temporary app-data folder. AppDataHome redirects
 * the folder through the environment, so it has to exist before a screen or the stub core looks
 * for the log. Shown then builds the window, and the screen loads the file by itself, which is why
 * the tests wait for loaded() before they read widgets. Reading and path lookup are also called
 * directly on LogScreenState. The last test lets the stub core write the log, so that writer and
 * viewer are shown to agree on the path.
 */
#include "support/await_task.h"
#include "support/screenshot.h"
#include "support/stub_core.h"

#include "l10n/app_localizations.h"
#include "screens/logs/log_screen.h"
#include "widgets/kit_timings.h"
#include "widgets/label.h"
#include "widgets/snack_bar_host.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Points the app-data folder at a temporary one (or nowhere) while it lives.
class AppDataHome final
{
public:
    // The initializers save the old values before the body changes the environment; the destructor
    // puts them back.
    explicit AppDataHome(bool known = true)
        : m_xdg(qgetenv("XDG_DATA_HOME"))
        , m_home(qgetenv("HOME"))
    {
        if (known) {
            qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
        } else {
            // By the XDG convention the data folder falls back to one under HOME, so both
            // variables have to go before it counts as unknown.
            qunsetenv("XDG_DATA_HOME");
            qunsetenv("HOME");
        }
    }
    ~AppDataHome()
    {
        qputenv("XDG_DATA_HOME", m_xdg);
        qputenv("HOME", m_home);
    }
    // A second object would put the environment back a second time, possibly while a test still
    // relies on the redirection.
    Q_DISABLE_COPY_MOVE(AppDataHome)

    QString logPath() const { return m_dir.path() + QStringLiteral("/tavrin/logs/tavrin.log"); }
    void write(const QByteArray &bytes) const
    {
        // QFile does not create missing folders, and the temporary one starts out empty.
        QDir().mkpath(QFileInfo(logPath()).path());
        QFile file(logPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed when it goes out of scope, so the bytes are flushed before a screen
        // reads them.
        file.write(bytes);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_xdg;
    QByteArray m_home;
};

QByteArray numberedLines(int count, const char *ending = "\n")
{
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += "line " + QByteArray::number(i) + ending;
    return out;
}
} // namespace

class TstLogScreen final : public QObject
{
    Q_OBJECT

    // A window with a snack-bar host around a log screen, shown and loaded.
    struct Shown
    {
        QWidget window;
        // Both widgets are children of the window, which deletes them when it goes.
        LogScreen *screen = nullptr;
        SnackBarHost *snackBars = nullptr;

        Shown()
        {
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            screen = new LogScreen;
            layout->addWidget(screen);
            // Kept out of the layout and created after the screen, so it takes no room from the
            // screen and stacks above it.
            snackBars = new SnackBarHost(&window);
            window.resize(400, 700);
            window.show();
        }
        bool loaded() const { return !screen->state().loading; }
        bool visible(const char *name) const
        {
            auto *w = screen->findChild<QWidget *>(QString::fromLatin1(name));
            // isVisibleTo() leaves the window's own state aside, so the answer does not depend on
            // the window having been mapped yet. A widget that does not exist counts as not
            // visible.
            return w && w->isVisibleTo(&window);
        }
    };

private slots:
    void initTestCase()
    {
        ScreenshotVariant{}.apply();
        // Runs the widgets' timings at a hundredth of their length, to keep the waits in the tests
        // short.
        KitTimings::setCurrent(KitTimings().scaled(0.01));
    }

    void readsTheLastLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QString last200;
        // The viewer keeps 200 lines, and 250 - 200 + 1 = 51 is the first that survives. The
        // expected text has no line end after the last line, although the file does.
        for (int i = 51; i <= 250; ++i)
            last200 +=
                QStringLiteral("line %1").arg(i) + (i < 250 ? QStringLiteral("\n") : QString());
        QString all200;
        for (int i = 1; i <= 200; ++i)
            all200 +=
                QStringLiteral("line %1").arg(i) + (i < 200 ? QStringLiteral("\n") : QString());
        QTest::newRow("250 lines keep 51 to 250") << numberedLines(250) << last200;
        QTest::newRow("200 lines stay whole") << numberedLines(200) << all200;
        // Other line endings come out as plain "\n", so the same expected texts serve for them.
        QTest::newRow("CRLF endings") << numberedLines(250, "\r\n") << last200;
        QTest::newRow("CR endings") << numberedLines(200, "\r") << all200;
        QTest::newRow("no final line end") << QByteArray("a\nb") << QStringLiteral("a\nb");
        QTest::newRow("empty file") << QByteArray() << QString();
        // The byte 0xff cannot occur in UTF-8, so decoding fails. Just the start of the message is
        // given, since the rest is not fixed here.
        QTest::newRow("not UTF-8")
            << QByteArray("ok\n\xff\xfe bad\n") << QStringLiteral("Error reading logs: ");
    }
    void readsTheLastLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        AppDataHome home;
        home.write(bytes);
        const QString read = LogScreenState::readLog(home.logPath());
        if (text.startsWith(QStringLiteral("Error")))
            QVERIFY2(read.startsWith(text), qPrintable(read));
        else
            QCOMPARE(read, text);
    }

    void missingFileShowsThePathWithoutActions()
    {
        AppDataHome home;
        Shown shown;
        QTRY_VERIFY(shown.loaded());
        QVERIFY(shown.visible("log_empty"));
        QVERIFY(!shown.visible("log_copy"));
        QVERIFY(!shown.visible("log_clear"));
        QVERIFY(shown.visible("log_refresh"));
        auto *body = shown.screen->findChild<Label *>(QStringLiteral("log_empty"));
        // The path is compared with native separators because it is meant for the user to read.
        QCOMPARE(body->text(), QStringLiteral("No log file found at:\n") +
                                   QDir::toNativeSeparators(home.logPath()));
    }

    void unknownAppDataFolderTouchesNoFile()
    {
        AppDataHome home(false);
        QVERIFY(!LogScreenState::resolveLogPath());
        Shown shown;
        // Loading has to finish even when there is no path to read from.
        QTRY_VERIFY(shown.loaded());
        QVERIFY(!shown.screen->state().logPath);
        QCOMPARE(shown.screen->findChild<Label *>(QStringLiteral("log_empty"))->text(),
                 QStringLiteral("No log file found"));
        // Lets work that is still queued run while the folder is unknown, before the environment
        // is put back.
        QTest::qWait(10);
    }

    void clearEmptiesTheFileAndConfirms()
    {
        AppDataHome home;
        home.write(numberedLines(3));
        Shown shown;
        QTRY_VERIFY(shown.loaded());
        QVERIFY(shown.visible("log_text"));
        QCOMPARE(shown.screen->findChild<QPlainTextEdit *>()->toPlainText(),
                 QStringLiteral("line 1\nline 2\nline 3"));
        shown.screen->findChild<QToolButton *>(QStringLiteral("log_copy"))->click();
        // The copied text is exactly what the viewer shows, without the file's final line end.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line 1\nline 2\nline 3"));
        QCOMPARE(shown.snackBars->currentText(), AppLocalizations::current()->logsCopySuccess());

        shown.screen->findChild<QToolButton *>(QStringLiteral("log_clear"))->click();
        QTRY_VERIFY(shown.visible("log_empty"));
        QCOMPARE(QFileInfo(home.logPath()).size(), 0);
        QCOMPARE(shown.snackBars->currentText(), AppLocalizations::current()->logsClearSuccess());
        // With nothing left to clear, the button goes away and the empty body takes the place of
        // the text.
        QVERIFY(!shown.visible("log_clear"));
        // A refresh of the emptied file shows the same body.
        shown.screen->findChild<QToolButton *>(QStringLiteral("log_refresh"))->click();
        QTRY_VERIFY(shown.loaded());
        QVERIFY(shown.visible("log_empty"));
    }

    void unreadableLogCanStillBeCleared()
    {
        AppDataHome home;
        // 0xc3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so the file
        // cannot be decoded.
        home.write("\xc3\x28 broken\n");
        Shown shown;
        QTRY_VERIFY(shown.loaded());
        // The error takes the place of the log text and does not count as an empty log, which
        // keeps the clear button available.
        QVERIFY(shown.screen->state().logText.startsWith(QStringLiteral("Error reading logs: ")));
        QVERIFY(shown.visible("log_clear"));
        shown.screen->findChild<QToolButton *>(QStringLiteral("log_clear"))->click();
        QTRY_COMPARE(QFileInfo(home.logPath()).size(), 0);
    }

    void screenshotsOfTheStandInLog_data()
    {
        QTest::addColumn<ScreenshotVariant>("variant");
        for (const ScreenshotVariant &v : Screenshots::variants())
            QTest::newRow(qPrintable(v.suffix())) << v;
    }
    void screenshotsOfTheStandInLog()
    {
        QFETCH(ScreenshotVariant, variant);
        // Created before the stub, so that the stub already finds the temporary folder in the
        // environment.
        AppDataHome home;
        // The stand-in core writes its own log where the viewer looks for it.
        StubCore stub;
        QVERIFY2(stub.isLoaded(), qPrintable(stub.loadError()));
        using Text = char *(*)(char *);
        using Flag = char *(*)(std::int32_t);
        using Free = void (*)(char *);
        // The calls below return strings that belong to the library, so each is handed back to the
        // library's own function to be freed.
        const auto release = reinterpret_cast<Free>(stub.resolve("TavrinFreeString"));
        // One value is a marker that the log must not contain; the check on the shown text looks
        // for it. The array is not const because the library takes a plain char pointer.
        QByteArray config(R"({"server":"127.0.0.1:9","transport":"obfs","sni":"cdn.example.net",)"
                          R"("psk":"never-logged","listen":"127.0.0.1:0"})");
        release(reinterpret_cast<Text>(stub.resolve("TavrinStartDesktopVPN"))(config.data()));
        release(reinterpret_cast<Flag>(stub.resolve("TavrinSetKillSwitch"))(1));
        QByteArray dns("1.1.1.1:53");
        release(reinterpret_cast<Text>(stub.resolve("TavrinSetDNSUpstream"))(dns.data()));
        release(reinterpret_cast<char *(*)()>(stub.resolve("TavrinStopTunnel"))());
        // All calls have been made by now; the resolved function pointers are not used after this.
        stub.reset();

        // Applied before the window is built, so that the widgets start out with the variant's
        // look.
        variant.apply();
        Shown shown;
        QTRY_VERIFY(shown.loaded());
        const QString path =
            Screenshots::capture(shown.window, QStringLiteral("log-viewer"), variant);
        QVERIFY(!path.isEmpty());
        const QString text = shown.screen->findChild<QPlainTextEdit *>()->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("start system-wide tunnel, server 127.0.0.1:9")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("kill switch on: ok")));
        QVERIFY(!text.contains(QStringLiteral("never-logged")));
        QVERIFY(shown.visible("log_copy"));
        QVERIFY(Screenshots::clippedTexts(&shown.window).isEmpty());
    }
};

QTEST_MAIN(TstLogScreen)
#include "tst_log_screen.moc"
