/*
 * Tests which links may be opened and that refused ones never reach the host. Each row runs
 * through both openableLink, which takes text, and openLink, which takes a QUrl, so the two cannot
 * drift apart. A recording opener counts what was passed on.
 */
#include "support/recording_link_opener.h"
#include "util/link_rule.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Needed to use the flags type as a test data column.
Q_DECLARE_METATYPE(LinkSchemes)

class TestLinkRule final : public QObject
{
    Q_OBJECT

private slots:
    void rule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LinkSchemes>("allowed");
        QTest::addColumn<bool>("openable");
        const LinkSchemes https = LinkScheme::https;
        const LinkSchemes web = LinkScheme::https | LinkScheme::mailto;
        const LinkSchemes telegram = LinkScheme::https | LinkScheme::tg;
        QTest::newRow("https") << u"https://tavrin.test/app"_s << https << true;
        QTest::newRow("https upper case") << u"HTTPS://tavrin.test/"_s << https << true;
        // Plain http is refused even with the widest web set; there is no row that allows it.
        QTest::newRow("http") << u"http://tavrin.test/"_s << web << false;
        QTest::newRow("https without host") << u"https:///path"_s << https << false;
        QTest::newRow("relative") << u"/app/billing"_s << https << false;
        QTest::newRow("empty") << QString() << web << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << web << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << web << false;
        QTest::newRow("custom handler") << u"tavrin://import"_s << web << false;
        QTest::newRow("mailto allowed") << u"mailto:support@tavrin.test"_s << web << true;
        QTest::newRow("mailto not allowed") << u"mailto:support@tavrin.test"_s << https << false;
        QTest::newRow("mailto without address") << u"mailto:"_s << web << false;
        QTest::newRow("tg allowed") << u"tg://resolve?domain=tavrin_bot"_s << telegram << true;
        QTest::newRow("tg not allowed") << u"tg://resolve?domain=tavrin_bot"_s << web << false;
        // %E2%80%AE decodes to the right-to-left override U+202E, which would display "fdp.exe" as
        // "exe.pdf".
        QTest::newRow("encoded direction override")
            << u"https://tavrin.test/%E2%80%AEfdp.exe"_s << https << false;
        // %0A decodes to a line feed, so the rule has to look at the decoded text.
        QTest::newRow("encoded control") << u"https://tavrin.test/a%0Ab"_s << https << false;
        QTest::newRow("not parseable") << u"https://tav rin.test/"_s << https << false;
    }

    void rule()
    {
        QFETCH(QString, text);
        QFETCH(LinkSchemes, allowed);
        QFETCH(bool, openable);
        // A refused link comes back as an empty URL.
        QCOMPARE(openableLink(text, allowed).isEmpty(), !openable);

        RecordingLinkOpener opener;
        QCOMPARE(openLink(opener, QUrl(text), allowed), openable);
        QCOMPARE(opener.opened.size(), openable ? 1 : 0);
    }

    // An allowed link is handed over once, and the host's refusal becomes the result, with no
    // second try. The call names no schemes, so the default set must include https.
    void hostFailureIsReported()
    {
        RecordingLinkOpener opener;
        opener.answer = false;
        QVERIFY(!openLink(opener, QUrl(u"https://tavrin.test/"_s)));
        QCOMPARE(opener.opened.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLinkRule)
#include "tst_link_rule.moc"
