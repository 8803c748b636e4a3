/*
 * Checks the parsers that tell scanned QR texts apart and pull the value out of them: a login
 * nonce, a hand-off token or a referral code. A text that does not fit gives an empty optional.
 * Where the app also writes the payload, the tests feed the written form back to the parser, so
 * that both sides stay in step. The last test fixes which scan mode accepts which kind of text.
 */
#include "account/qr_payload.h"
#include "account/qr_scan_mode.h"

#include <QTest>

using Maybe = std::optional<QString>;
// Needed so that the optional and the enum can be stored in test data columns and fetched again.
Q_DECLARE_METATYPE(Maybe)
Q_DECLARE_METATYPE(QrScanMode)

namespace {
// Builds a filled Maybe from a literal. A bare literal in a data row would be stored as a QString
// and not match a column of type Maybe.
Maybe some(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace

class TestQrPayload final : public QObject
{
    Q_OBJECT

private slots:
    void loginNonce_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<Maybe>("nonce");
        QTest::newRow("plain") << "tavrin-login://?n=abc123" << some("abc123");
        // The value is form decoded after the query is split: the plus becomes a space, %2F a
        // slash and %26 an ampersand. Decoding first would cut the nonce at that ampersand,
        // leaving "a b/c".
        QTest::newRow("form encoded") << "tavrin-login://?n=a+b%2Fc%26d" << some("a b/c&d");
        QTest::newRow("other keys around") << "tavrin-login://?x=1&n=N1&y=2" << some("N1");
        // An empty nonce is treated like a missing one, so a caller never gets a filled optional
        // with nothing in it.
        QTest::newRow("empty value") << "tavrin-login://?n=" << Maybe();
        QTest::newRow("without the key") << "tavrin-login://?m=abc" << Maybe();
        QTest::newRow("without a query") << "tavrin-login://" << Maybe();
        // The prefix is matched with its case; the scan mode test expects the same.
        QTest::newRow("upper-case prefix") << "TAVRIN-LOGIN://?n=abc" << Maybe();
        QTest::newRow("tunnel link") << "tavrin://?n=abc" << Maybe();
        QTest::newRow("not a valid URI") << "tavrin-login://?n=a b" << Maybe();
    }
    void loginNonce()
    {
        QFETCH(QString, scanned);
        QFETCH(Maybe, nonce);
        QCOMPARE(parseQrLoginNonce(scanned), nonce);
    }

    void loginRequestRoundTrips_data()
    {
        QTest::addColumn<QString>("nonce");
        QTest::newRow("plain") << "n0nce";
        // Each of these characters has a meaning in a query, so the writer must escape them all
        // for the parser to return the same text.
        QTest::newRow("reserved characters") << "a b+c/d?e=f&g%h";
        QTest::newRow("non-ASCII") << QStringLiteral("ключ");
    }
    void loginRequestRoundTrips()
    {
        QFETCH(QString, nonce);
        const QString payload = QrPayload::loginRequest(nonce);
        QVERIFY(payload.startsWith(u"tavrin-login://?n="));
        // A raw space would make the payload an invalid URI, which the parser refuses.
        QVERIFY(!payload.contains(u' '));
        QCOMPARE(parseQrLoginNonce(payload), Maybe(nonce));
    }

    void handoffToken_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<Maybe>("token");
        QTest::newRow("as written") << QrPayload::handoff(QStringLiteral("h-1")) << some("h-1");
        // Trimming happens on both sides of the prefix: first around the whole text, then around
        // the token.
        QTest::newRow("white space around") << " tavrin-handoff://  h-2 \n" << some("h-2");
        QTest::newRow("nothing after the prefix") << "tavrin-handoff://   " << Maybe();
        QTest::newRow("only the first prefix goes")
            << "tavrin-handoff://tavrin-handoff://x" << some("tavrin-handoff://x");
    }
    void handoffToken()
    {
        QFETCH(QString, scanned);
        QFETCH(Maybe, token);
        QCOMPARE(QrPayload::handoffToken(scanned), token);
    }

    // The code comes from the ref value of the query or from the path segment after "r", and is
    // returned in upper case.
    void referralCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Maybe>("code");
        const Maybe none;
        QTest::newRow("query, lower case") << "https://x.test/join?ref=abcd12" << some("ABCD12");
        QTest::newRow("query, trimmed value") << "https://x.test/?ref=%20abcd%20" << some("ABCD");
        // Together with the four-character ABCD above, these rows fix the accepted length at 4 to
        // 32 characters.
        QTest::newRow("3 characters") << "https://x.test/?ref=abc" << none;
        QTest::newRow("32 characters") << QStringLiteral("https://x.test/?ref=") + QString(32, u'a')
                                       << Maybe(QString(32, u'A'));
        QTest::newRow("33 characters")
            << QStringLiteral("https://x.test/?ref=") + QString(33, u'a') << none;
        QTest::newRow("path after r") << "https://x.test/r/Code_1-x" << some("CODE_1-X");
        // The segment right after "r" counts, not the last one of the path.
        QTest::newRow("path after r deeper") << "https://x.test/a/r/code1/more" << some("CODE1");
        QTest::newRow("path ends with r") << "https://x.test/a/r" << none;
        QTest::newRow("query wins over path")
            << "https://x.test/r/PATHCODE?ref=query1" << some("QUERY1");
        // A ref value that is present but unusable ends the search, so a different code from the
        // path is not taken instead. Only an empty ref, as in the next row, lets the path decide.
        QTest::newRow("invalid query code, path not consulted")
            << "https://x.test/r/PATHCODE?ref=no!" << none;
        QTest::newRow("empty query falls back to path")
            << "https://x.test/r/PATH1?ref=" << some("PATH1");
        QTest::newRow("white space around the link") << "  https://x.test/r/wxyz  " << some("WXYZ");
        // A code without a link around it is refused, even though its characters and length would
        // do.
        QTest::newRow("bare code") << "ABCD1234" << none;
        QTest::newRow("not a URI") << "https://x.test/r/a b c" << none;
        QTest::newRow("non-ASCII code") << QStringLiteral("https://x.test/?ref=код1") << none;
    }
    void referralCode()
    {
        QFETCH(QString, text);
        QFETCH(Maybe, code);
        QCOMPARE(parseReferralCode(text), code);
    }

    void scanModes_data()
    {
        QTest::addColumn<QString>("text");
        // Lists the modes that accept the text; the test requires every other mode to refuse it.
        QTest::addColumn<QList<QrScanMode>>("accepting");
        using M = QrScanMode;
        QTest::newRow("tunnel link") << "tavrin://abc" << QList<M>{M::tunnelLink, M::either};
        QTest::newRow("sign-in request")
            << "tavrin-login://?n=1" << QList<M>{M::loginNonce, M::either};
        QTest::newRow("sign-in request in upper case") << "TAVRIN-LOGIN://?n=1" << QList<M>{};
        // The mode either covers tunnel links and sign-in requests only, so hand-offs and referral
        // links need their own mode.
        QTest::newRow("hand-off") << "tavrin-handoff://h" << QList<M>{M::handoff};
        QTest::newRow("referral link") << "https://x.test/r/ABCD" << QList<M>{M::referralLink};
        QTest::newRow("other text") << "hello" << QList<M>{};
    }
    void scanModes()
    {
        QFETCH(QString, text);
        QFETCH(QList<QrScanMode>, accepting);
        for (QrScanMode mode : {QrScanMode::tunnelLink, QrScanMode::loginNonce, QrScanMode::handoff,
                                QrScanMode::either, QrScanMode::referralLink})
            QCOMPARE(qrScanModeAccepts(mode, text), accepting.contains(mode));
    }
};

QTEST_GUILESS_MAIN(TestQrPayload)
#include "tst_qr_payload.moc"
