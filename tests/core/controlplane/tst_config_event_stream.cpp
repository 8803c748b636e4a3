/*
 * Checks the parser that extracts event names from a server-sent event stream delivered in
 * arbitrary pieces. Bytes go in through feed, which returns the names completed by that piece, and
 * finish delivers what an unterminated last line still holds. A parser keeps the unfinished line
 * between calls, so each case uses its own instance and feeds its pieces in order. Besides the
 * accepted forms, the cases cover the failures: malformed UTF-8 and a line beyond the length limit
 * raise RecordFormatError.
 */
#include "controlplane/config_event_parser.h"
#include "util/record_format_error.h"

#include <QTest>

class TstConfigEventStream final : public QObject
{
    Q_OBJECT

private slots:
    void parsesEventNames_data();
    void parsesEventNames();
    void lineEndSplitAcrossChunks();
    void malformedUtf8Raises();
    void endlessLineRaises();
};

void TstConfigEventStream::parsesEventNames_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("blank after colon")
        << QList<QByteArray>{"event: config_changed\n"} << QStringList{u"config_changed"_qs};
    QTest::newRow("no blank") << QList<QByteArray>{"event:config_changed\n"}
                              << QStringList{u"config_changed"_qs};
    // Only event lines yield a name, and they yield it at the line end, without waiting for the
    // blank line that closes an event.
    QTest::newRow("data, id, retry, comments, blanks ignored")
        << QList<QByteArray>{"data: {}\nid: 7\nretry: 100\n: keep-alive\n\nevent: a\ndata: x\n\n"}
        << QStringList{u"a"_qs};
    QTest::newRow("leading white space is not an event")
        << QList<QByteArray>{" event: a\n\tevent: b\nevent: c\n"} << QStringList{u"c"_qs};
    QTest::newRow("CRLF") << QList<QByteArray>{"event: a\r\nevent: b\r\n"}
                          << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("lone CR") << QList<QByteArray>{"event: a\revent: b\r"}
                             << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("name trimmed at both ends")
        << QList<QByteArray>{"event:   spaced  \t\n"} << QStringList{u"spaced"_qs};
    // An event line without a name still counts as one event, so the result is a list with one
    // empty string and not an empty list.
    QTest::newRow("empty name") << QList<QByteArray>{"event:\n"} << QStringList{QString()};
    QTest::newRow("name split over chunks")
        << QList<QByteArray>{"ev", "ent: con", "fig\n"} << QStringList{u"config"_qs};
    QTest::newRow("unterminated last line counts at the end")
        << QList<QByteArray>{"event: a\nevent: b"} << QStringList{u"a"_qs, u"b"_qs};
    // The two bytes of the accented letter arrive in different pieces, so decoding has to wait
    // until the line is complete.
    QTest::newRow("multi-byte name split inside a character")
        << QList<QByteArray>{"event: caf\xc3", "\xa9\n"} << QStringList{u"café"_qs};
    QTest::newRow("case matters") << QList<QByteArray>{"Event: a\nEVENT: b\n"} << QStringList{};
}

void TstConfigEventStream::parsesEventNames()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, names);
    ConfigEventParser parser;
    QStringList seen;
    for (const QByteArray &chunk : chunks)
        seen += parser.feed(chunk);
    seen += parser.finish();
    // Comparing the sizes first keeps the indexing below within both lists.
    QCOMPARE(seen.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(seen.at(i), names.at(i).isNull() ? QString() : names.at(i));
}

void TstConfigEventStream::lineEndSplitAcrossChunks()
{
    // A CR at the end of one chunk and the LF at the start of the next are one line end.
    ConfigEventParser parser;
    QCOMPARE(parser.feed("event: a\r"), QStringList{u"a"_qs});
    QCOMPARE(parser.feed("\nevent: b\n"), QStringList{u"b"_qs});
    QCOMPARE(parser.finish(), QStringList{});

    ConfigEventParser blankLine;
    QCOMPARE(blankLine.feed("event: a\r"), QStringList{u"a"_qs});
    // Here the second CR ends an empty line of its own, and the LF after it belongs to that one.
    QCOMPARE(blankLine.feed("\r\nevent: b\n"), QStringList{u"b"_qs});
}

void TstConfigEventStream::malformedUtf8Raises()
{
    ConfigEventParser parser;
    QCOMPARE(parser.feed("event: a\n"), QStringList{u"a"_qs});
    QVERIFY_THROWS_EXCEPTION(RecordFormatError, parser.feed("event: \xff\xfe\n"));

    // A character cut off by the end of the body is malformed too.
    ConfigEventParser cut;
    // An incomplete character is no error yet, since the rest could arrive with the next piece;
    // only finish settles it.
    QCOMPARE(cut.feed("event: caf\xc3"), QStringList{});
    QVERIFY_THROWS_EXCEPTION(RecordFormatError, cut.finish());

    // Malformed bytes on a line that is ignored still break the stream.
    ConfigEventParser data;
    QVERIFY_THROWS_EXCEPTION(RecordFormatError, data.feed("data: \xc3\x28\n"));
}

void TstConfigEventStream::endlessLineRaises()
{
    // A line of exactly the limit is still read; one byte more fails the stream.
    ConfigEventParser atLimit;
    // The 7 is the length of "event: ", so prefix and name together are exactly maxLineBytes long,
    // not counting the line end.
    const QByteArray name(ConfigEventParser::maxLineBytes - 7, 'n');
    QCOMPARE(atLimit.feed(QByteArray("event: ").append(name)), QStringList{});
    QCOMPARE(atLimit.feed("\n"), QStringList{QString::fromLatin1(name)});

    ConfigEventParser endless;
    const QByteArray chunk(64 * 1024, 'x');
    // The last piece must end exactly at the limit for each feed to pass, which requires
    // maxLineBytes to be a multiple of 64 KiB. The single byte afterwards is then the first one
    // too many.
    for (qsizetype fed = 0; fed < ConfigEventParser::maxLineBytes; fed += chunk.size())
        QCOMPARE(endless.feed(chunk), QStringList{});
    QVERIFY_THROWS_EXCEPTION(RecordFormatError, endless.feed("x"));
}

QTEST_GUILESS_MAIN(TstConfigEventStream)
#include "tst_config_event_stream.moc"
