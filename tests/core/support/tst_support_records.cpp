#include "support/log_redaction.h"
#include "support/support_context.h"
#include "support/support_service.h"
#include "support/support_ticket_thread.h"

#include "net/user_agent.h"

#include <QTest>

#include <limits>

using Json = nlohmann::ordered_json;
Q_DECLARE_METATYPE(SupportType)

class TestSupportRecords final : public QObject
{
    Q_OBJECT

private slots:
    void subjects_data()
    {
        QTest::addColumn<SupportType>("type");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("subject");
        const QString pair = QStringLiteral("\U0001F600"); // two UTF-16 units
        QTest::newRow("white space collapsed") << SupportType::connection << "  hello\n\n   world  "
                                               << "[Connection] hello world";
        QTest::newRow("tabs and other spaces")
            << SupportType::other << QStringLiteral("a\tb\u2003c\u00A0d\r\ne")
            << "[Other] a b c d e";
        QTest::newRow("empty") << SupportType::billing << ""
                               << "[Billing] support request";
        QTest::newRow("only white space") << SupportType::other << " \n\t "
                                          << "[Other] support request";
        QTest::newRow("100 letters keep 80") << SupportType::billing << QString(100, u'x')
                                             << QStringLiteral("[Billing] ") + QString(80, u'x');
        QTest::newRow("exactly 80") << SupportType::other << QString(80, u'y')
                                    << QStringLiteral("[Other] ") + QString(80, u'y');
        QTest::newRow("pair inside the 80")
            << SupportType::other << QString(78, u'a') + pair + u'b'
            << QStringLiteral("[Other] ") + QString(78, u'a') + pair;
        QTest::newRow("pair across the cut keeps no half")
            << SupportType::other << QString(79, u'a') + pair + u'b'
            << QStringLiteral("[Other] ") + QString(79, u'a');
    }
    void subjects()
    {
        QFETCH(SupportType, type);
        QFETCH(QString, description);
        QFETCH(QString, subject);
        QCOMPARE(SupportService::_subjectFor(type, description), subject);
        QVERIFY(SupportService::_subjectFor(type, description).size() <= 200);
    }

    void contextMap()
    {
        SupportContext full{QStringLiteral("tavrin-linux/1.0.0"), QStringLiteral("whatever"),
                            QStringLiteral("connected"),          QStringLiteral("1.2.3.4:443"),
                            QStringLiteral("sni.test"),           QStringLiteral("tls"),
                            QStringLiteral("ada@example.test"),   QStringLiteral("pro")};
        QStringList keys;
        for (const auto &[key, value] : full.toMap())
            keys.append(key + u'=' + value);
        QCOMPARE(keys, (QStringList{
                           QStringLiteral("app_version=tavrin-linux/1.0.0"),
                           QStringLiteral("platform=") + UserAgent::platform(),
                           QStringLiteral("tunnel_state=connected"),
                           QStringLiteral("active_server=1.2.3.4:443"),
                           QStringLiteral("active_strategy=sni.test"),
                           QStringLiteral("transport=tls"),
                           QStringLiteral("email=ada@example.test"),
                           QStringLiteral("plan=pro"),
                       }));
        // No configuration selected, account record not loaded: only what is known.
        const SupportContext sparse{{}, {}, QStringLiteral("disconnected"), {}, {}, {}, {}, {}};
        QCOMPARE(sparse.toMap(),
                 (SupportContext::Entries{
                     {QStringLiteral("platform"), UserAgent::platform()},
                     {QStringLiteral("tunnel_state"), QStringLiteral("disconnected")}}));
        const auto anonymous = full.withoutAccount().toMap();
        for (const auto &entry : anonymous)
            QVERIFY(entry.first != u"email" && entry.first != u"plan");
        QCOMPARE(anonymous.size(), full.toMap().size() - 2);
    }

    void summaries_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("dated");
        QTest::newRow("empty object") << "{}" << true << qint64(0) << "open" << false;
        QTest::newRow("number as text")
            << R"({"number":"17"})" << true << qint64(17) << "open" << false;
        QTest::newRow("number as letters")
            << R"({"number":"abc"})" << true << qint64(0) << "open" << false;
        QTest::newRow("fraction truncated")
            << R"({"number":-3.9})" << true << qint64(-3) << "open" << false;
        QTest::newRow("number of no kind")
            << R"({"number":[1]})" << true << qint64(0) << "open" << false;
        // Beyond the 64-bit range: its nearest end.
        QTest::newRow("huge fraction") << R"({"number":1e300})" << true
                                       << std::numeric_limits<qint64>::max() << "open" << false;
        QTest::newRow("huge negative fraction")
            << R"({"number":-1e300})" << true << std::numeric_limits<qint64>::min() << "open"
            << false;
        QTest::newRow("2^63 as a fraction")
            << R"({"number":9223372036854775808.0})" << true << std::numeric_limits<qint64>::max()
            << "open" << false;
        QTest::newRow("unsigned beyond the range")
            << R"({"number":18446744073709551615})" << true << std::numeric_limits<qint64>::max()
            << "open" << false;
        QTest::newRow("unknown status kept")
            << R"({"status":"escalated"})" << true << qint64(0) << "escalated" << false;
        QTest::newRow("date with zone") << R"({"updated_at":"2026-01-02T03:04:05+02:00"})" << true
                                        << qint64(0) << "open" << true;
        QTest::newRow("unreadable date")
            << R"({"updated_at":"soon"})" << true << qint64(0) << "open" << false;
        QTest::newRow("date of no kind")
            << R"({"updated_at":5})" << true << qint64(0) << "open" << false;
        QTest::newRow("id of the wrong kind") << R"({"id":5})" << false << qint64(0) << "" << false;
        QTest::newRow("subject of the wrong kind")
            << R"({"subject":true})" << false << qint64(0) << "" << false;
        QTest::newRow("channel of the wrong kind")
            << R"({"channel":1})" << false << qint64(0) << "" << false;
        QTest::newRow("category of the wrong kind")
            << R"({"category":{}})" << false << qint64(0) << "" << false;
        QTest::newRow("no object") << "[]" << false << qint64(0) << "" << false;
    }
    void summaries()
    {
        QFETCH(QString, json);
        QFETCH(bool, readable);
        QFETCH(qint64, number);
        QFETCH(QString, status);
        QFETCH(bool, dated);
        const Json object = Json::parse(json.toStdString());
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(std::exception, SupportTicketSummary::fromJson(object));
            return;
        }
        const SupportTicketSummary t = SupportTicketSummary::fromJson(object);
        QCOMPARE(t.number, number);
        QCOMPARE(t.status, status);
        QCOMPARE(t.updatedAt.has_value(), dated);
        if (dated)
            QCOMPARE(t.updatedAt->offsetFromUtc(), 7200);
    }

    void threads()
    {
        const SupportTicketThread bare = SupportTicketThread::fromJson(Json::object());
        QCOMPARE(bare.ticket.id, QString());
        QCOMPARE(bare.ticket.number, qint64(0));
        QCOMPARE(bare.ticket.subject, QString());
        QCOMPARE(bare.ticket.status, QStringLiteral("open"));
        QVERIFY(bare.messages.isEmpty());
        QVERIFY(!bare.isClosed());

        const auto thread = SupportTicketThread::fromJson(Json::parse(
            R"({"ticket":{"status":"Closed"},"messages":[{"id":"m1","author_type":"user","body":"hi"},
                {"author_type":"system"},{}]})"));
        QVERIFY(!thread.isClosed()); // letter case counts
        QCOMPARE(thread.messages.size(), 3);
        QVERIFY(thread.messages[0].isUser());
        QCOMPARE(thread.messages[0].body, QStringLiteral("hi"));
        QVERIFY(thread.messages[1].isSystem());
        QCOMPARE(thread.messages[2].authorType, QStringLiteral("operator"));
        QVERIFY(!thread.messages[2].isUser() && !thread.messages[2].isSystem());
        QVERIFY(SupportTicketThread::fromJson(Json::parse(R"({"ticket":{"status":"closed"}})"))
                    .isClosed());

        for (const char *bad : {R"({"messages":[1]})", R"({"messages":{}})", R"({"ticket":[]})",
                                R"({"messages":[{"id":7}]})", R"({"messages":[{"body":1}]})"})
            QVERIFY_THROWS_EXCEPTION(std::exception,
                                     SupportTicketThread::fromJson(Json::parse(bad)));
    }

    void submittedNumbers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("number"); // -1 for none
        QTest::newRow("integer") << QByteArray(R"({"id":"t1","number":42})") << qint64(42);
        QTest::newRow("fraction") << QByteArray(R"({"number":42.9})") << qint64(42);
        QTest::newRow("text") << QByteArray(R"({"number":"42"})") << qint64(-1);
        QTest::newRow("id of the wrong kind")
            << QByteArray(R"({"id":1,"number":42})") << qint64(-1);
        QTest::newRow("not JSON") << QByteArray("created") << qint64(-1);
        QTest::newRow("no object") << QByteArray("[42]") << qint64(-1);
    }
    void submittedNumbers()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, number);
        QCOMPARE(SupportService::_submittedNumber(body),
                 number < 0 ? std::nullopt : std::optional<qint64>(number));
    }

    void logLinesLoseTheirSecrets_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("secret");
        QTest::newRow("bearer") << "GET /x Authorization: Bearer eyJabc.def-ghi"
                                << "eyJabc.def-ghi";
        QTest::newRow("JSON psk") << R"(config {"server":"h:1","psk":"s3cr3t-psk","sni":"x"})"
                                  << "s3cr3t-psk";
        QTest::newRow("key=value") << "refresh_token=rt-123&x=1"
                                   << "rt-123";
        QTest::newRow("key: value") << "password: hunter2"
                                    << "hunter2";
        QTest::newRow("passphrase") << R"('passphrase': 'correct horse')"
                                    << "correct horse";
    }
    void logLinesLoseTheirSecrets()
    {
        QFETCH(QString, line);
        QFETCH(QString, secret);
        const QString redacted = redactLogLine(line);
        QVERIFY2(!redacted.contains(secret), qPrintable(redacted));
        QVERIFY(redacted.contains(u"***"));
    }

    void ordinaryLogLinesStay()
    {
        for (const char *line : {"[tunnel] connected to 1.2.3.4:443 in 35 ms",
                                 "ping: 12ms, strategy=tls, transport=obfs", ""})
            QCOMPARE(redactLogLine(QString::fromUtf8(line)), QString::fromUtf8(line));
    }
};

QTEST_GUILESS_MAIN(TestSupportRecords)
#include "tst_support_records.moc"
