/*
 * Checks the rules behind the settings as plain functions, with tables of inputs and expected
 * results and no widgets. The DNS rows cover both directions: a stored upstream turned into a
 * label and preset number, and typed text turned into an upstream. The update rows go from the
 * state of the check and the known version to the look of the tile, and then to the address it
 * opens. The last tests pin how the version is cut from a user agent and the order of the
 * fingerprint list.
 */
#include "settings/app_version.h"
#include "settings/fingerprint_overrides.h"
#include "tunnel/dns_choice.h"
#include "updates/update_tile_look.h"

#include <QTest>

// Makes the three types known to the meta type system, through which QTest stores the columns of
// updateTile_data(). The macro has to stand outside any class or function.
Q_DECLARE_METATYPE(UpdateCheckState)
Q_DECLARE_METATYPE(UpdateTileLook::Subtitle)
Q_DECLARE_METATYPE(UpdateTileLook::Trailing)

// The settings' rules without widgets: the DNS label and custom entry, the update tile's
// looks and its download address, the version shown and the fingerprint list.
class TstSettingsRules final : public QObject
{
    Q_OBJECT

private slots:
    void dnsLabel_data()
    {
        QTest::addColumn<QString>("upstream");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("preset");
        // The number is the preset's place in the list, and -1 means that the upstream matches no
        // preset.
        QTest::newRow("cloudflare") << "1.1.1.1:53"
                                    << "Cloudflare" << 0;
        QTest::newRow("adguard") << "94.140.14.14:53"
                                 << "AdGuard" << 3;
        QTest::newRow("own resolver on 53") << "10.0.0.53:53"
                                            << "10.0.0.53" << -1;
        // Only port 53 is left out of a label. Any other port stays, or two different upstreams
        // would look the same.
        QTest::newRow("other port kept") << "9.9.9.9:5353"
                                         << "9.9.9.9:5353" << -1;
        QTest::newRow("host name") << "dns.example:53"
                                   << "dns.example" << -1;
        QTest::newRow("ipv6 as typed") << "2606:4700::1111"
                                       << "2606:4700::1111" << -1;
        // The last group looks like a port. Cutting ":53" off would leave "fd00:", which is no
        // address, so a colon alone does not mark a port here.
        QTest::newRow("bare ipv6 ending in 53 stays whole") << "fd00::53"
                                                            << "fd00::53" << -1;
        // The brackets show where the address ends, so this :53 is a port and can go; the brackets
        // themselves stay.
        QTest::newRow("bracketed ipv6 on 53") << "[fd00::1]:53"
                                              << "[fd00::1]" << -1;
    }
    void dnsLabel()
    {
        QFETCH(QString, upstream);
        QFETCH(QString, label);
        QFETCH(int, preset);
        QCOMPARE(DnsChoice::label(upstream), label);
        QCOMPARE(DnsChoice::presetIndex(upstream), preset);
    }

    void customDns_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // "" for nothing stored
        QTest::newRow("address gets :53") << "1.1.1.1"
                                          << "1.1.1.1:53";
        QTest::newRow("trimmed") << "  8.8.4.4 \t"
                                 << "8.8.4.4:53";
        QTest::newRow("port kept") << "9.9.9.9:5353"
                                   << "9.9.9.9:5353";
        QTest::newRow("host name") << "dns.example"
                                   << "dns.example:53";
        // Without brackets an added :53 would read as one more group of the address, so the text
        // is stored as typed.
        QTest::newRow("ipv6 unchanged") << "2606:4700::1111"
                                        << "2606:4700::1111";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void customDns()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // value_or() turns a missing value into an empty string, which is how the blank rows can
        // stand in the table as "".
        QCOMPARE(DnsChoice::customUpstream(typed).value_or(QString()), stored);
    }

    void updateTile_data()
    {
        QTest::addColumn<UpdateCheckState>("state");
        QTest::addColumn<bool>("newerKnown");
        QTest::addColumn<UpdateTileLook::Subtitle>("subtitle");
        QTest::addColumn<UpdateTileLook::Trailing>("trailing");
        using S = UpdateTileLook::Subtitle;
        using T = UpdateTileLook::Trailing;
        QTest::newRow("idle") << UpdateCheckState::idle << false << S::none << T::none;
        // A version known from before is offered even though no check has run in this session
        // state.
        QTest::newRow("idle, newer known")
            << UpdateCheckState::idle << true << S::available << T::download;
        QTest::newRow("checking") << UpdateCheckState::checking << false << S::none << T::spinner;
        // A running check comes first: the spinner takes the place of the download button and the
        // known version is not mentioned until the check ends.
        QTest::newRow("checking, newer known")
            << UpdateCheckState::checking << true << S::none << T::spinner;
        QTest::newRow("up to date")
            << UpdateCheckState::upToDate << false << S::upToDate << T::none;
        QTest::newRow("available")
            << UpdateCheckState::available << true << S::available << T::download;
        // The state alone is not enough. With no newer version to name, the tile falls back to the
        // plain look instead of offering a download.
        QTest::newRow("available, no longer newer")
            << UpdateCheckState::available << false << S::none << T::none;
        QTest::newRow("error") << UpdateCheckState::error << false << S::failed << T::none;
    }
    void updateTile()
    {
        QFETCH(UpdateCheckState, state);
        QFETCH(bool, newerKnown);
        QFETCH(UpdateTileLook::Subtitle, subtitle);
        QFETCH(UpdateTileLook::Trailing, trailing);
        // The flag decides between a known 0.4.0 and no information at all, so the tile's look can
        // be tested for each state with and without it.
        const std::optional<UpdateInfo> info =
            newerKnown ? std::optional<UpdateInfo>(UpdateInfo{QStringLiteral("0.4.0"), {}})
                       : std::nullopt;
        const UpdateTileLook look = UpdateTileLook::of(state, info);
        QCOMPARE(look.subtitle, subtitle);
        QCOMPARE(look.trailing, trailing);
        // The version is filled in only together with the available subtitle. In "checking, newer
        // known" 0.4.0 is passed in, and the look still has to leave it empty.
        QCOMPARE(look.version,
                 subtitle == UpdateTileLook::Subtitle::available ? u"0.4.0"_qs : QString());
    }

    // Only an https address served for the build is opened; anything else falls back to the
    // web site's download page, and nothing opens without an https origin.
    void downloadLink_data()
    {
        QTest::addColumn<QString>("served");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("opened");
        const QString origin = QStringLiteral("https://tavrin.test");
        QTest::newRow("served https") << "https://dl.tavrin.test/t.exe" << origin << "en"
                                      << "https://dl.tavrin.test/t.exe";
        QTest::newRow("empty, Persian") << "" << origin << "fa"
                                        << "https://tavrin.test/fa/download";
        // The host is the same as in the first row, so it is the scheme alone that sends this one
        // to the fallback.
        QTest::newRow("served http") << "http://dl.tavrin.test/t.exe" << origin << "en"
                                     << "https://tavrin.test/en/download";
        QTest::newRow("served file") << "file:///etc/passwd" << origin << "ru"
                                     << "https://tavrin.test/ru/download";
        QTest::newRow("served javascript") << "javascript:alert(1)" << origin << "en"
                                           << "https://tavrin.test/en/download";
        QTest::newRow("served nonsense") << "::not a url::" << origin << "en"
                                         << "https://tavrin.test/en/download";
        QTest::newRow("no origin") << ""
                                   << ""
                                   << "en"
                                   << "";
        // The https rule holds for the origin as well, so there is no fallback to go to and the
        // result is an empty address.
        QTest::newRow("http origin") << ""
                                     << "http://tavrin.test"
                                     << "en"
                                     << "";
    }
    void downloadLink()
    {
        QFETCH(QString, served);
        QFETCH(QString, origin);
        QFETCH(QString, language);
        QFETCH(QString, opened);
        // Compared as text, where an empty QUrl gives an empty string and so matches the rows that
        // open nothing.
        QCOMPARE(UpdateTileLook::downloadLink(served, origin, language).toString(), opened);
    }

    void version_data()
    {
        QTest::addColumn<QString>("userAgent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("linux") << "tavrin-linux/0.3.10"
                               << "0.3.10";
        QTest::newRow("windows") << "tavrin-windows/1.2.0"
                                 << "1.2.0";
        // The cut is made at the last slash: "a/b/2.0.1" gives "2.0.1", where the first slash
        // would give "b/2.0.1".
        QTest::newRow("last slash") << "a/b/2.0.1"
                                    << "2.0.1";
        // With no slash there is nothing to cut, and the whole text is shown.
        QTest::newRow("no slash") << "0.0.0"
                                  << "0.0.0";
    }
    void version()
    {
        QFETCH(QString, userAgent);
        QFETCH(QString, shown);
        QCOMPARE(AppVersion::fromUserAgent(userAgent), shown);
    }

    void fingerprintsStartWithAutomatic()
    {
        const QStringList &all = FingerprintOverrides::all();
        // Pins the size and the order together through places 0, 2 and 13, so adding, removing or
        // moving an entry may need a change here too.
        QCOMPARE(all.size(), 14);
        QCOMPARE(all.first(), QString());
        QCOMPARE(all.at(2), u"chrome_120"_qs);
        QCOMPARE(all.last(), u"edge_106"_qs);
    }
};

QTEST_GUILESS_MAIN(TstSettingsRules)
#include "tst_settings_rules.moc"
