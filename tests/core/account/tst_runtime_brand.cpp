/*
 * Checks how RuntimeBrand is built from a server answer, kept in a cache and used to find legal
 * pages. fromJson() is the strict way in: it trims texts, fills gaps with built-in values and
 * throws on wrong types. fromCache() reads back what toJson() wrote and replaces an unusable
 * accent with the default. legalUrl() then picks between an explicit address, a page on the
 * brand's own domain and the default site.
 */
#include "account/runtime_brand.h"
#include "util/record_format_error.h"

#include <QTest>

using Json = nlohmann::ordered_json;

class TestRuntimeBrand final : public QObject
{
    Q_OBJECT

private slots:
    // Colours are ARGB. Six digits get a full alpha, so 2979ff becomes 0xFF2979FF, while eight
    // digits bring their own alpha in the first pair.
    void hexColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("hash six") << "#2979ff" << true << quint32(0xFF2979FF);
        QTest::newRow("six, blanks") << "  00E676 " << true << quint32(0xFF00E676);
        QTest::newRow("eight keeps alpha") << "80123456" << true << quint32(0x80123456);
        // Fully transparent white is a valid colour: an alpha of zero is not taken for a missing
        // one.
        QTest::newRow("hash eight") << "#00ffffff" << true << quint32(0x00FFFFFF);
        QTest::newRow("three digits") << "#fff" << false << quint32(0);
        QTest::newRow("colour name") << "purple" << false << quint32(0);
        // One hash is removed at most; the second one counts as a wrong character.
        QTest::newRow("two hashes") << "##123456" << false << quint32(0);
        QTest::newRow("not hex") << "#12345g" << false << quint32(0);
        // Eight characters long, so the length alone would pass. A number parser that allows a
        // sign would read it as a colour.
        QTest::newRow("sign") << "+1234567" << false << quint32(0);
        QTest::newRow("empty") << "" << false << quint32(0);
        // Unicode classes these as digits, so a check that is not limited to ASCII would let them
        // through.
        QTest::newRow("full-width digits")
            << QString::fromUtf8("１２３４５６") << false << quint32(0);
    }

    void hexColours()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(quint32, colour);
        const auto parsed = parseHexColor(text);
        QCOMPARE(parsed.has_value(), valid);
        // For invalid text the optional is empty and must not be dereferenced; the zero in those
        // rows is just a filler.
        if (valid)
            QCOMPARE(*parsed, colour);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("accent");
        QTest::addColumn<QString>("supportEmail");
        QTest::addColumn<QString>("resellerCode");
        const QString builtInSupport = RuntimeBrand::builtInSupportEmail();
        QTest::newRow("nothing") << "{}"
                                 << "Tavrin" << RuntimeBrand::builtInAccent << builtInSupport << "";
        // Null counts the same as a missing section, unlike a value of the wrong type, which fails
        // the whole answer.
        QTest::newRow("nulls") << R"({"brand":null,"tenant":null})"
                               << "Tavrin" << RuntimeBrand::builtInAccent << builtInSupport << "";
        // Texts are trimmed before the check for emptiness, so blanks alone also lead to the
        // built-in name and address.
        QTest::newRow("blank name, empty support")
            << R"({"brand":{"app_name":"   ","support_email":" "}})"
            << "Tavrin" << RuntimeBrand::builtInAccent << builtInSupport << "";
        QTest::newRow("primary wins")
            << R"({"brand":{"primary_color":"#112233","accent_color":"#445566"}})"
            << "Tavrin" << quint32(0xFF112233) << builtInSupport << "";
        // A text that is not a colour is skipped without an error. "red" does not parse, so the
        // accent colour 445566 is tried next and becomes 0xFF445566.
        QTest::newRow("unusable primary, accent used")
            << R"({"brand":{"primary_color":"red","accent_color":"#445566"}})"
            << "Tavrin" << quint32(0xFF445566) << builtInSupport << "";
        QTest::newRow("neither colour usable")
            << R"({"brand":{"primary_color":"#12","accent_color":null}})"
            << "Tavrin" << RuntimeBrand::builtInAccent << builtInSupport << "";
        // The name, the address and the reseller code all lose their outer blanks. No colour is
        // given, so the built-in accent stays although the rest is the partner's.
        QTest::newRow("partner")
            << R"({"brand":{"app_name":" Meridian ","support_email":" help@m.example "},)"
               R"("tenant":{"domain":" m.example ","reseller_code":" mer "}})"
            << "Meridian" << RuntimeBrand::builtInAccent << "help@m.example"
            << "mer";
    }

    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, name);
        QFETCH(quint32, accent);
        QFETCH(QString, supportEmail);
        QFETCH(QString, resellerCode);
        const RuntimeBrand brand = RuntimeBrand::fromJson(Json::parse(answer.toStdString()));
        QCOMPARE(brand.name, name);
        QCOMPARE(brand.accent, accent);
        QCOMPARE(brand.supportEmail, supportEmail);
        QCOMPARE(brand.resellerCode, resellerCode);
        // In these rows a brand counts as a partner exactly when it has a reseller code; a
        // different name or colour alone does not make it one.
        QCOMPARE(brand.isPartner(), !resellerCode.isEmpty());
    }

    // Equal brands must have equal hash codes, so both are checked for the same pair.
    void emptyAnswerEqualsBuiltIn()
    {
        QVERIFY(RuntimeBrand::fromJson(Json::object()) == RuntimeBrand());
        QCOMPARE(RuntimeBrand::fromJson(Json::object()).hashCode(), RuntimeBrand().hashCode());
    }

    // A wrong JSON type throws RecordFormatError and yields no brand at all. The number 123456 as
    // a colour fails here, whereas an unusable text such as "#12" falls back to the next choice.
    void wrongTypesFailTheAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("brand a list") << R"({"brand":[]})";
        QTest::newRow("tenant a string") << R"({"tenant":"x"})";
        QTest::newRow("name a number") << R"({"brand":{"app_name":5}})";
        QTest::newRow("colour a number") << R"({"brand":{"accent_color":123456}})";
        QTest::newRow("legal text an object") << R"({"brand":{"legal_text":{}}})";
        QTest::newRow("domain a bool") << R"({"tenant":{"domain":true}})";
        QTest::newRow("not an object") << R"([1])";
    }

    void wrongTypesFailTheAnswer()
    {
        QFETCH(QString, answer);
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 RuntimeBrand::fromJson(Json::parse(answer.toStdString())));
    }

    // Entries of the list are treated more leniently than the list itself: the number and the null
    // are skipped, while an object in place of the list throws. The blank in " privacy" stays, as
    // entries are not trimmed.
    void legalTextKeepsStringsOnly()
    {
        const auto brand = RuntimeBrand::fromJson(
            Json::parse(R"({"brand":{"legal_text":[" privacy",1,null,"aup"]}})"));
        QCOMPARE(brand.legalText, QStringList({QStringLiteral(" privacy"), QStringLiteral("aup")}));
    }

    void cacheRoundTrip()
    {
        RuntimeBrand brand;
        brand.name = QStringLiteral("Meridian");
        // Has its top bit set and is above the largest signed 32-bit value, so it would come back
        // negative if stored as a signed int.
        brand.accent = 0x80123456;
        brand.logoUrl = QStringLiteral("https://m.example/logo.svg");
        brand.supportEmail = QStringLiteral("help@m.example");
        brand.termsUrl = QStringLiteral("https://m.example/terms");
        brand.aupUrl = QStringLiteral("https://m.example/aup");
        brand.legalText = {QStringLiteral("privacy"), QStringLiteral("no_logs")};
        brand.domain = QStringLiteral("m.example");
        brand.resellerCode = QStringLiteral("mer");
        // All 13 keys are written, also for the fields left empty here, such as privacy_url and
        // refund_url. The comparison below fixes their order as well.
        const Json cached = brand.toJson();
        QStringList keys;
        for (const auto &item : cached.items())
            keys.append(QString::fromStdString(item.key()));
        QCOMPARE(keys.join(u','), QStringLiteral("name,accent,logo_url,support_email,terms_url,"
                                                 "privacy_url,no_logs_url,refund_url,abuse_url,"
                                                 "aup_url,legal_text,domain,reseller_code"));
        QVERIFY(cached["accent"].is_number_integer());
        // Dumped and parsed again so that the brand goes through text, as it would in a stored
        // cache.
        const RuntimeBrand back = RuntimeBrand::fromCache(Json::parse(cached.dump()));
        QVERIFY(back == brand);
        QCOMPARE(back.hashCode(), brand.hashCode());
        RuntimeBrand other = brand;
        // One entry "privacy,no_logs" and the two entries "privacy" and "no_logs" join to the same
        // text, so the brands are equal despite different lists.
        other.legalText = {QStringLiteral("privacy,no_logs")};
        QVERIFY(other == brand); // the lists compare as one joined text
    }

    void cacheDefaults_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<quint32>("accent");
        QTest::addColumn<QString>("name");
        // The whole part is 0xFF000000, opaque black. Cutting off the fraction would silently give
        // that colour; the built-in accent is used instead.
        QTest::newRow("fractional accent")
            << R"({"accent":4278190080.5})" << RuntimeBrand::builtInAccent << "Tavrin";
        // The cache holds the accent as a number, so a colour text that fromJson() would accept is
        // not parsed here.
        QTest::newRow("text accent")
            << R"({"accent":"#ffffff"})" << RuntimeBrand::builtInAccent << "Tavrin";
        // 16711680 is 0x00FF0000. The number is taken as it is and gets no full alpha, unlike a
        // text of six digits.
        QTest::newRow("null name")
            << R"({"name":null,"accent":16711680})" << quint32(0xFF0000) << "Tavrin";
        // Trimming is left to fromJson(); the cache gives the name back exactly as stored.
        QTest::newRow("untrimmed name")
            << R"({"name":" X "})" << RuntimeBrand::builtInAccent << " X ";
    }

    void cacheDefaults()
    {
        QFETCH(QString, cache);
        QFETCH(quint32, accent);
        QFETCH(QString, name);
        const RuntimeBrand brand = RuntimeBrand::fromCache(Json::parse(cache.toStdString()));
        QCOMPARE(brand.accent, accent);
        QCOMPARE(brand.name, name);
        // No row has a support address, so the default must be filled in each time, whatever the
        // other fields hold.
        QCOMPARE(brand.supportEmail, RuntimeBrand::builtInSupportEmail());
    }

    void legalUrls_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        // The brand below also lists "terms" among its own texts, so this row shows that the
        // explicit address goes before the page on the domain.
        QTest::newRow("explicit terms wins") << "terms"
                                             << "https://web.example/"
                                             << "https://m.example/terms";
        // The kind is listed and a domain is set, so the address is built from domain, language
        // and kind; the base plays no part.
        QTest::newRow("self-hosted privacy") << "privacy"
                                             << "https://web.example/"
                                             << "https://m.example/fa/legal/privacy";
        // Underscores in the kind become dashes in the address, on the brand's domain and, as the
        // last row shows, on the default site too.
        QTest::newRow("self-hosted no_logs uses a dash") << "no_logs"
                                                         << "https://web.example"
                                                         << "https://m.example/fa/legal/no-logs";
        // "refund" has neither an explicit address nor an entry in the list, so the base is used.
        // Its closing slash goes, or the result would have two in a row.
        QTest::newRow("refund falls back, one slash removed")
            << "refund"
            << "https://web.example/"
            << "https://web.example/fa/legal/refund";
        QTest::newRow("unknown kind falls back") << "cookie_rules"
                                                 << "https://web.example"
                                                 << "https://web.example/fa/legal/cookie-rules";
    }

    void legalUrls()
    {
        QFETCH(QString, kind);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        // termsUrl, legalText and domain are set so that each row meets a different branch of
        // legalUrl().
        RuntimeBrand brand;
        brand.termsUrl = QStringLiteral("https://m.example/terms");
        brand.legalText = {QStringLiteral("privacy"), QStringLiteral("no_logs"),
                           QStringLiteral("terms")};
        brand.domain = QStringLiteral("m.example");
        QCOMPARE(brand.legalUrl(kind, base, QStringLiteral("fa")), expected);
    }

    // Being listed is not enough: without a domain there is no host for the brand's own page, so
    // the base is used.
    void listedKindWithoutDomainFallsBack()
    {
        RuntimeBrand brand;
        brand.legalText = {QStringLiteral("privacy")};
        QCOMPARE(brand.legalUrl(QStringLiteral("privacy"), QStringLiteral("https://w.example//"),
                                QStringLiteral("en")),
                 QStringLiteral("https://w.example//en/legal/privacy")); // only one slash goes
    }
};

QTEST_GUILESS_MAIN(TestRuntimeBrand)
#include "tst_runtime_brand.moc"
