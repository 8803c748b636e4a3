#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// The generator is the only guard between a translator's data file and the build, so its
// refusals are checked on small hand-made data sets.
using Edit = std::function<void(QJsonObject &)>;
Q_DECLARE_METATYPE(Edit)

namespace {
const QStringList kOtherLanguages{QStringLiteral("fa"), QStringLiteral("kk"), QStringLiteral("ru"),
                                  QStringLiteral("zh")};

QJsonObject english()
{
    return QJsonObject{{u"hello"_qs, u"Hello"_qs},
                       {u"stepOf"_qs, u"Step {step} of {total}"_qs},
                       {u"servers"_qs, QJsonObject{{u"one"_qs, u"1 server"_qs},
                                                   {u"other"_qs, u"{count} servers"_qs}}}};
}

QByteArray params()
{
    return R"({"stepOf": [["step", "int"], ["total", "int"]], "servers": [["count", "int"]]})";
}

void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

struct Run
{
    int exitCode = -1;
    QString errors;
};

Run runGenerator(const QString &dataDir, const QString &outDir)
{
    QProcess process;
    process.start(QStringLiteral("python3"), {qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR") +
                                                  u"/src/core/l10n/tools/generate_catalogue.py"_qs,
                                              dataDir, outDir});
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}
} // namespace

class TestCatalogueGenerator final : public QObject
{
    Q_OBJECT

private slots:
    void acceptsConsistentData();
    void rejectsInconsistentLanguageFile_data();
    void rejectsInconsistentLanguageFile();
    void rejectsMissingLanguageFile();
};

void TestCatalogueGenerator::acceptsConsistentData()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray en = QJsonDocument(english()).toJson();
    write(dir.filePath(u"en.json"_qs), en);
    write(dir.filePath(u"params.json"_qs), params());
    for (const QString &lang : kOtherLanguages)
        write(dir.filePath(lang + u".json"_qs), en);
    const Run run = runGenerator(dir.path(), dir.filePath(u"out"_qs));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.errors.contains(u"WARNING"_qs), qPrintable(run.errors));
    QFile header(dir.filePath(u"out/l10n/app_localizations.h"_qs));
    QVERIFY(header.open(QIODevice::ReadOnly));
    const QByteArray text = header.readAll();
    QVERIFY(text.contains("virtual QString hello() const = 0;"));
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
    QTest::newRow("empty text") << Edit([](QJsonObject &o) { o.insert(u"hello"_qs, u" "_qs); })
                                << u"\"hello\": empty text"_qs;
    QTest::newRow("missing parameter")
        << Edit([](QJsonObject &o) { o.insert(u"stepOf"_qs, u"Step {step}"_qs); })
        << u"lacks parameter(s) {total}"_qs;
    QTest::newRow("unknown parameter")
        << Edit([](QJsonObject &o) { o.insert(u"stepOf"_qs, u"{step} {total} {stpe}"_qs); })
        << u"unknown parameter {stpe}"_qs;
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
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray en = QJsonDocument(english()).toJson();
    write(dir.filePath(u"en.json"_qs), en);
    write(dir.filePath(u"params.json"_qs), params());
    for (const QString &lang : kOtherLanguages)
        write(dir.filePath(lang + u".json"_qs), en);
    QJsonObject broken = english();
    edit(broken);
    write(dir.filePath(u"kk.json"_qs), QJsonDocument(broken).toJson());

    const Run run = runGenerator(dir.path(), dir.filePath(u"out"_qs));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(u"kk.json"_qs), qPrintable(run.errors));
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QVERIFY(!QFile::exists(dir.filePath(u"out/l10n/app_localizations.h"_qs)));
}

void TestCatalogueGenerator::rejectsMissingLanguageFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    write(dir.filePath(u"en.json"_qs), QJsonDocument(english()).toJson());
    write(dir.filePath(u"params.json"_qs), params());
    for (const QString &lang : {u"fa"_qs, u"kk"_qs, u"ru"_qs})
        write(dir.filePath(lang + u".json"_qs), QJsonDocument(english()).toJson());

    const Run run = runGenerator(dir.path(), dir.filePath(u"out"_qs));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(u"zh.json: missing"_qs), qPrintable(run.errors));
}

QTEST_GUILESS_MAIN(TestCatalogueGenerator)
#include "tst_catalogue_generator.moc"
