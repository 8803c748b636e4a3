/*
 * Runs the Python catalogue generator as a child process on small data sets in a temporary
 * directory, then checks its exit code, its error output and the files it leaves. A DataSet starts
 * out consistent. A rejection case changes it, and expectRejected writes it out, runs the
 * generator and looks for the expected pieces of the message. The accepting case reads the
 * generated header instead. Every run gets a directory of its own, so no case sees another's
 * output. The script is found through an environment variable that holds the source directory, so
 * that has to be set for the test process.
 */
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// The generator is the only guard between a translator's data file and the build, so its
// refusals are checked on small hand-made data sets.
namespace {
// One language file is written per entry. An expected message below says "all five languages", so
// a change to this list has to be carried over there.
const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("fa"), QStringLiteral("kk"),
                             QStringLiteral("ru"), QStringLiteral("zh")};

// "hi" shares its text with "hello" on purpose (grouped in the data set); "greeting" only
// coincides with them in English and three other languages.
QJsonObject english()
{
    // The entries cover the shapes that the cases break: plain text, text with named parameters
    // and an object of plural forms. The "one" form does without {count} and is still accepted;
    // the "other" form is refused without it.
    return QJsonObject{{u"hello"_qs, u"Hello"_qs},
                       {u"hi"_qs, u"Hello"_qs},
                       {u"greeting"_qs, u"Hello"_qs},
                       {u"stepOf"_qs, u"Step {step} of {total}"_qs},
                       {u"servers"_qs, QJsonObject{{u"one"_qs, u"1 server"_qs},
                                                   {u"other"_qs, u"{count} servers"_qs}}}};
}

// A consistent data set; each rejection case breaks one thing in it.
struct DataSet
{
    // Keyed by language code, which becomes the file name; taking an entry out means that its file
    // is not written.
    QMap<QString, QJsonObject> texts;
    // The order of the pairs is the order of the C++ parameters: step before total gives
    // stepOf(int step, int total).
    QByteArray params =
        R"({"stepOf": [["step", "int"], ["total", "int"]], "servers": [["count", "int"]]})";
    QByteArray sharedTexts = R"({"about": "", "groups": [["hello", "hi"]]})";

    DataSet()
    {
        for (const QString &language : kLanguages)
            texts.insert(language, english());
        // Keeps "greeting" from matching "hello" in all five languages. Without this difference
        // the starting set would itself be refused, as the "same everywhere, not grouped" row
        // shows.
        texts[u"kk"_qs].insert(u"greeting"_qs, u"Сәлем"_qs);
    }
};

// A failed QVERIFY returns from this helper only: the test is marked as failed, but the caller
// carries on. The file is flushed and closed when it goes out of scope, so the content is on disk
// before the generator starts.
void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void writeDataSet(const QTemporaryDir &dir, const DataSet &data)
{
    for (auto it = data.texts.cbegin(); it != data.texts.cend(); ++it)
        write(dir.filePath(it.key() + u".json"_qs), QJsonDocument(it.value()).toJson());
    write(dir.filePath(u"params.json"_qs), data.params);
    write(dir.filePath(u"shared_texts.json"_qs), data.sharedTexts);
}

struct Run
{
    // Stays at -1 when the process did not finish. That matches neither the 0 nor the 1 the tests
    // ask for, so such a run can't pass as an acceptance or as a refusal.
    int exitCode = -1;
    QString errors;
};

Run runGenerator(const QString &dataDir, const QString &outDir)
{
    QProcess process;
    // Isolated and without site packages: the interpreter's start-up is most of a run's time.
    process.start(QStringLiteral("python3"), {u"-I"_qs, u"-S"_qs,
                                              qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR") +
                                                  u"/src/core/l10n/tools/generate_catalogue.py"_qs,
                                              dataDir, outDir});
    // Also false when the interpreter could not be started, so both cases end in the default Run.
    // The limit is 30 seconds.
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

// Runs the generator on `data` and checks that it refuses it with every fragment in its message.
void expectRejected(const DataSet &data, const QStringList &fragments)
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeDataSet(dir, data);
    const Run run = runGenerator(dir.path(), dir.filePath(u"out"_qs));
    // Python also exits with 1 on an uncaught exception, so the code alone does not prove a
    // deliberate refusal; the message fragments below do that.
    QCOMPARE(run.exitCode, 1);
    for (const QString &fragment : fragments)
        QVERIFY2(run.errors.contains(fragment), qPrintable(run.errors));
    // A refusal must not leave a header behind that a build could pick up.
    QVERIFY(!QFile::exists(dir.filePath(u"out/l10n/app_localizations.h"_qs)));
}
} // namespace

using Edit = std::function<void(QJsonObject &)>;
// Test data columns are stored by meta type, so the function types have to be declared as such,
// and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Edit)
using DataEdit = std::function<void(DataSet &)>;
Q_DECLARE_METATYPE(DataEdit)

class TestCatalogueGenerator final : public QObject
{
    Q_OBJECT

private slots:
    void acceptsConsistentData();
    void rejectsInconsistentLanguageFile_data();
    void rejectsInconsistentLanguageFile();
    void rejectsTextsSharedWithoutGroup_data();
    void rejectsTextsSharedWithoutGroup();
    void rejectsMissingLanguageFile();
};

void TestCatalogueGenerator::acceptsConsistentData()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeDataSet(dir, DataSet());
    const Run run = runGenerator(dir.path(), dir.filePath(u"out"_qs));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    // Accepted data must also produce no error output, so even a mere warning fails here.
    QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
    QFile header(dir.filePath(u"out/l10n/app_localizations.h"_qs));
    QVERIFY(header.open(QIODevice::ReadOnly));
    const QByteArray text = header.readAll();
    QVERIFY(text.contains("virtual QString hello() const = 0;"));
    // Grouped messages share a text but keep a method each: "hi" is still declared beside "hello".
    QVERIFY(text.contains("virtual QString hi() const = 0;"));
    QVERIFY(text.contains("virtual QString stepOf(int step, int total) const = 0;"));
    QVERIFY(QFile::exists(dir.filePath(u"out/l10n/app_localizations_zh.cpp"_qs)));
}

void TestCatalogueGenerator::rejectsInconsistentLanguageFile_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing key") << Edit([](QJsonObject &o) { o.remove(u"hello"_qs); })
                                 << u"missing key(s): hello"_qs;
    QTest::newRow("extra key") << Edit([](QJsonObject &o) { o.insert(u"bye"_qs, u"Bye"_qs); })
                               << u"unknown key(s): bye"_qs;
    // The text is a single blank, so a check for zero length alone would not catch it.
    QTest::newRow("empty text") << Edit([](QJsonObject &o) { o.insert(u"hello"_qs, u" "_qs); })
                                << u"\"hello\": empty text"_qs;
    QTest::newRow("missing parameter")
        << Edit([](QJsonObject &o) { o.insert(u"stepOf"_qs, u"Step {step}"_qs); })
        << u"lacks parameter(s) {total}"_qs;
    // Both required parameters are present, which leaves the misspelt third one as the only thing
    // to refuse.
    QTest::newRow("unknown parameter")
        << Edit([](QJsonObject &o) { o.insert(u"stepOf"_qs, u"{step} {total} {stpe}"_qs); })
        << u"unknown parameter {stpe}"_qs;
    // insert replaces the whole object, so the "other" form is gone while {count} is still used in
    // "one".
    QTest::newRow("plural without other") << Edit([](QJsonObject &o) {
        o.insert(u"servers"_qs, QJsonObject{{u"one"_qs, u"{count} server"_qs}});
    }) << u"the \"other\" form is required"_qs;
    QTest::newRow("plural other without count") << Edit([](QJsonObject &o) {
        o.insert(u"servers"_qs, QJsonObject{{u"other"_qs, u"servers"_qs}});
    }) << u"the \"other\" form lacks parameter(s) {count}"_qs;
    QTest::newRow("forms on a plain message") << Edit([](QJsonObject &o) {
        o.insert(u"hello"_qs, QJsonObject{{u"other"_qs, u"Hi"_qs}});
    }) << u"\"hello\" is not a plural message"_qs;
}

void TestCatalogueGenerator::rejectsInconsistentLanguageFile()
{
    QFETCH(Edit, edit);
    QFETCH(QString, message);
    DataSet data;
    // The subscript gives a reference into the map, so the edit changes the data set in place. The
    // fragment "kk.json" then checks that the message names the file that was edited.
    edit(data.texts[u"kk"_qs]);
    expectRejected(data, {u"kk.json"_qs, message});
}

void TestCatalogueGenerator::rejectsTextsSharedWithoutGroup_data()
{
    QTest::addColumn<DataEdit>("edit");
    QTest::addColumn<QStringList>("fragments");
    // Undoes the one difference set up in the DataSet constructor, so "greeting" now equals
    // "hello" and "hi" everywhere while the group lists only those two.
    QTest::newRow("same everywhere, not grouped")
        << DataEdit([](DataSet &d) { d.texts[u"kk"_qs].insert(u"greeting"_qs, u"Hello"_qs); })
        << QStringList{u"\"greeting\" and \"hello\" have the same text in all five languages "
                       u"(\"Hello\") but are not one group in "_qs,
                       u"shared_texts.json"_qs};
    // One differing language is enough to break a group, and the message has to name that
    // language's file.
    QTest::newRow("group split by one language")
        << DataEdit([](DataSet &d) { d.texts[u"ru"_qs].insert(u"hi"_qs, u"Привет"_qs); })
        << QStringList{u"shared_texts.json: \"hello\" and \"hi\" are listed as sharing one text, "
                       u"but ru.json gives them different texts"_qs};
    QTest::newRow("group naming an unknown message") << DataEdit([](DataSet &d) {
        d.sharedTexts = R"({"groups": [["hello", "hi"], ["greeting", "helo"]]})";
    }) << QStringList{u"shared_texts.json: unknown message \"helo\""_qs};
}

void TestCatalogueGenerator::rejectsTextsSharedWithoutGroup()
{
    QFETCH(DataEdit, edit);
    QFETCH(QStringList, fragments);
    DataSet data;
    edit(data);
    expectRejected(data, fragments);
}

void TestCatalogueGenerator::rejectsMissingLanguageFile()
{
    DataSet data;
    data.texts.remove(u"zh"_qs);
    expectRejected(data, {u"zh.json: missing"_qs});
}

QTEST_GUILESS_MAIN(TestCatalogueGenerator)
#include "tst_catalogue_generator.moc"
