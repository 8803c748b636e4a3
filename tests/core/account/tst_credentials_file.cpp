/*
 * Exercises CredentialsFile from the file name through the folder choice to the bytes on disk. The
 * saving tests point a FakeUserFolders into a QTemporaryDir, so real files are written and go away
 * with the test. Each save() returns an outcome: on success its path is set, on failure the path
 * is empty and the error holds a text. The expected order is an existing Downloads folder first,
 * then Documents, and an error when neither can be used.
 */
#include "account/credentials_file.h"

#include "support/fake_user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestCredentialsFile final : public QObject
{
    Q_OBJECT

private slots:
    // The number becomes part of a file name, so the rows fix what survives: ASCII letters, digits
    // and the hyphen. In the second row the dots, slashes, space and backslash all go, and "../K7
    // M3/X9\YA" becomes K7M3X9YA, which cannot lead out of the folder.
    void fileName_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("as issued") << "K7M3-X9YA"
                                   << "tavrin-account-K7M3-X9YA.txt";
        QTest::newRow("path characters") << "../K7 M3/X9\\YA"
                                         << "tavrin-account-K7M3X9YA.txt";
        // The umlaut, the underscore and the accented letter are all dropped, which leaves K73.
        QTest::newRow("letters outside ascii")
            << QString::fromUtf8("K7ä3_é") << "tavrin-account-K73.txt";
        // A number with no usable character still gives a file name, not an error.
        QTest::newRow("nothing left") << "/."
                                      << "tavrin-account-.txt";
    }
    void fileName()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QCOMPARE(CredentialsFile::fileName(number), name);
    }

    void folderChoice_data()
    {
        QTest::addColumn<bool>("downloadsExists");
        QTest::addColumn<bool>("downloadsKnown");
        QTest::addColumn<bool>("downloadsFails");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("downloads") << true << true << false << "Downloads";
        // The path is known but the directory is not there. Downloads is not created for the user,
        // whereas Documents is.
        QTest::newRow("downloads missing") << false << true << false << "Documents";
        QTest::newRow("no downloads folder") << false << false << false << "Documents";
        // The folder exists and its path is set, so only the failing lookup can cause the move to
        // Documents.
        QTest::newRow("lookup fails") << true << true << true << "Documents";
    }
    void folderChoice()
    {
        QFETCH(bool, downloadsExists);
        QFETCH(bool, downloadsKnown);
        QFETCH(bool, downloadsFails);
        QFETCH(QString, chosen);
        QTemporaryDir home;
        FakeUserFolders folders;
        if (downloadsKnown)
            folders.downloadsPath = home.filePath(QStringLiteral("Downloads"));
        if (downloadsExists)
            QDir(home.path()).mkdir(QStringLiteral("Downloads"));
        folders.failDownloads = downloadsFails;
        // Documents is missing, with its parent: it is created as a whole.
        folders.documentsPath = home.filePath(QStringLiteral("me/Documents"));

        const auto outcome =
            CredentialsFile::save(folders, QStringLiteral("K7M3-X9YA"), QStringLiteral("body"));
        // Prints the error text of the outcome if there is no path, and stops before the optional
        // is dereferenced below.
        QVERIFY2(outcome.path, qPrintable(outcome.error));
        QCOMPARE(*outcome.path,
                 home.filePath(chosen == u"Downloads" ? QStringLiteral("Downloads")
                                                      : QStringLiteral("me/Documents")) +
                     QStringLiteral("/tavrin-account-K7M3-X9YA.txt"));
        QVERIFY(QFile::exists(*outcome.path));
    }

    void contentKeptAsGivenAndSavingTwiceReplaces()
    {
        QTemporaryDir home;
        FakeUserFolders folders;
        folders.downloadsPath = home.path();
        // The dash outside ASCII, the blank line and the slash in the number must all reach the
        // file unchanged; the slash is dropped from the file name only.
        const QString first = QString::fromUtf8("Tavrin — anonymous account\n\nAccount number: "
                                                "K7/M3\nPassphrase: a b c\n");
        auto outcome = CredentialsFile::save(folders, QStringLiteral("K7/M3"), first);
        QVERIFY(outcome.path);
        QCOMPARE(*outcome.path, home.filePath(QStringLiteral("tavrin-account-K7M3.txt")));
        outcome = CredentialsFile::save(folders, QStringLiteral("K7/M3"), QStringLiteral("second"));
        QVERIFY(outcome.path);
        QFile file(*outcome.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
        // A second save under the same number must not leave a numbered copy or a visible
        // temporary file beside the first.
        QCOMPARE(QDir(home.path()).entryList(QDir::Files).size(), 1);

        // Readable by its owner only, also when it replaced a file others could read.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(*outcome.path).permissions() & others, QFileDevice::Permissions());
        // Opens the file up to group and others, so the next save has wider permissions to narrow.
        // Simply rewriting the existing file in place would keep them.
        QVERIFY(QFile::setPermissions(*outcome.path,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadOther | QFileDevice::ReadGroup));
        outcome = CredentialsFile::save(folders, QStringLiteral("K7/M3"), QStringLiteral("third"));
        QVERIFY(outcome.path);
        QCOMPARE(QFileInfo(*outcome.path).permissions() & others, QFileDevice::Permissions());

        // Removed so that the last save creates the file afresh; the text is then read back
        // without text mode, as the exact UTF-8 bytes on disk.
        QFile::remove(*outcome.path);
        outcome = CredentialsFile::save(folders, QStringLiteral("K7/M3"), first);
        QFile again(*outcome.path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(again.readAll()), first);
    }

    // Covers two ways to end up without a folder: a Documents path that cannot be created, and no
    // known path at all. Downloads is left unset, so there is nothing else to choose.
    void failureGivesItsText()
    {
        QTemporaryDir home;
        FakeUserFolders folders;
        // A file where the folder should be: Documents cannot be created.
        QFile blocker(home.filePath(QStringLiteral("Documents")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        folders.documentsPath = blocker.fileName() + QStringLiteral("/sub");
        auto outcome = CredentialsFile::save(folders, QStringLiteral("K7M3"), QStringLiteral("x"));
        QVERIFY(!outcome.path);
        QVERIFY(!outcome.error.isEmpty());

        // With no Documents path either, save() must still report a text and not return an empty
        // outcome.
        folders.documentsPath.reset();
        outcome = CredentialsFile::save(folders, QStringLiteral("K7M3"), QStringLiteral("x"));
        QVERIFY(!outcome.path);
        QVERIFY(!outcome.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCredentialsFile)
#include "tst_credentials_file.moc"
