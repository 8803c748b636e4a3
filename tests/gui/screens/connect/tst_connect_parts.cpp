/*
 * Checks the parts of the connect screen one at a time, without the screen itself. Functions that
 * turn a state, a time, a traffic frame or a path into text are compared with exact strings and
 * tones, while widgets are placed in a small host window and measured there. The helpers at the
 * top build the configurations, paths and frames that go in. The pulse of the invite chip is
 * tested against a hand-driven clock where its exact phase matters, and in real time where it only
 * has to move or stop.
 */
#include "l10n/app_localizations.h"
#include "screens/connect/connect_state_text.h"
#include "screens/connect/error_line.h"
#include "screens/connect/invite_chip.h"
#include "screens/connect/location_chip.h"
#include "screens/connect/partner_power_button.h"
#include "screens/connect/session_stats.h"
#include "screens/connect/trust_card.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_stats.h"

#include "support/manual_monotonic_clock.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using Tone = Label::Tone;
using Path = AccountProvider::LocationPath;
// Test data columns are stored as QVariant, which needs these types declared as metatypes.
Q_DECLARE_METATYPE(Label::Tone)
Q_DECLARE_METATYPE(TunnelState)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
const AppLocalizations &texts()
{
    return *AppLocalizations::current();
}

// The default server name matters to locationLabel(), which expects "cover.example" wherever no
// country can be shown.
TunnelConfig config(const QString &server, const QString &transport = QStringLiteral("tls"),
                    const QString &sni = QStringLiteral("cover.example"))
{
    TunnelConfig::Fields f;
    f.server = server;
    f.transport = transport;
    f.sni = sni;
    return TunnelConfig(std::move(f));
}

// Here `logs` sets the flag behind the logs row: false must give "no logs" and true "kept".
Path path(const QString &code, const QString &city, bool logs = false)
{
    Path p;
    p.country.code = code;
    p.city.name = city;
    p.server.host = QStringLiteral("203.0.113.5:443");
    p.server.trafficLogEnabled = logs;
    return p;
}

TunnelStats frame(qint64 up, qint64 down, const QString &transport = {})
{
    TunnelStats s;
    s.bytesUp = up;
    s.bytesDown = down;
    s.transport = transport;
    return s;
}

// Points into the caller's list, so the result is valid only while that list lives and is
// unchanged. Null means there is no such row, which the tests use to show that a row was left out.
const TrustCard::Row *rowOf(const QList<TrustCard::Row> &rows, const QString &key)
{
    for (const TrustCard::Row &r : rows)
        if (r.key == key)
            return &r;
    return nullptr;
}
} // namespace

// Qt Test pairs the slots by name: a slot ending in _data fills the table and the slot without
// that ending runs once for each row.
class TestConnectParts final : public QObject
{
    Q_OBJECT

private slots:
    // The expected strings are English literals, so the default look has to be in force before the
    // first test reads any texts.
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void stateTexts_data()
    {
        QTest::addColumn<TunnelState>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Tone>("tone");
        QTest::newRow("disconnected")
            << TunnelState::disconnected << QStringLiteral("Not connected") << Tone::muted;
        // Both states of change share the warning tone; only their texts tell them apart.
        QTest::newRow("connecting")
            << TunnelState::connecting << QStringLiteral("Connecting...") << Tone::warning;
        QTest::newRow("connected")
            << TunnelState::connected << QStringLiteral("Connected") << Tone::good;
        QTest::newRow("disconnecting")
            << TunnelState::disconnecting << QStringLiteral("Disconnecting...") << Tone::warning;
        QTest::newRow("error") << TunnelState::error << QStringLiteral("Error") << Tone::error;
    }
    void stateTexts()
    {
        QFETCH(TunnelState, state);
        const ConnectStateText shown = ConnectStateText::of(state, texts());
        QTEST(shown.text, "text");
        QTEST(shown.tone, "tone");
    }

    void uptime_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("secondsAgo"); // -1: no start
        QTest::addColumn<QString>("text");
        // 3723 seconds are 3600 + 2 * 60 + 3.
        QTest::newRow("1 h 2 min 3 s") << true << 3723 << QStringLiteral("01:02:03");
        QTest::newRow("just now") << true << 0 << QStringLiteral("00:00:00");
        // 360000 seconds: the hours take a third digit instead of starting over.
        QTest::newRow("100 hours do not wrap") << true << 100 * 3600 << QStringLiteral("100:00:00");
        // 93599 seconds, more than a day: hours run past 24 while minutes and seconds stand at
        // their highest value.
        QTest::newRow("25 h 59 min 59 s") << true << 25 * 3600 + 3599 << QStringLiteral("25:59:59");
        QTest::newRow("no start") << true << -1 << QStringLiteral("--:--:--");
        // A start 60 seconds ago is given, yet the dashes win because the tunnel is not connected.
        QTest::newRow("not connected") << false << 60 << QStringLiteral("--:--:--");
    }
    void uptime()
    {
        QFETCH(bool, connected);
        QFETCH(int, secondsAgo);
        // The current time is passed in as a fixed instant, so the result does not depend on when
        // the test runs.
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        const std::optional<QDateTime> since =
            secondsAgo < 0 ? std::nullopt : std::optional(now.addSecs(-secondsAgo));
        QTEST(SessionStats::uptimeText(connected, since, now), "text");
    }

    void traffic_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("hasFrame");
        QTest::addColumn<QString>("text");
        // The two figures sit on either side of the unit change: 1023 is still shown in bytes, and
        // 1024 / 1024 gives 1.0 KB.
        QTest::newRow("1023 B up, 1.0 KB down")
            << true << true << QStringLiteral("↑ 1023 B     ↓ 1.0 KB");
        QTest::newRow("no frame") << true << false << QStringLiteral("↑ —     ↓ —");
        // There is a frame here, but without a connection its figures must not be shown.
        QTest::newRow("not connected") << false << true << QStringLiteral("↑ —     ↓ —");
    }
    void traffic()
    {
        QFETCH(bool, connected);
        QFETCH(bool, hasFrame);
        const std::optional<TunnelStats> f =
            hasFrame ? std::optional(frame(1023, 1024)) : std::nullopt;
        QTEST(SessionStats::trafficText(connected, f), "text");
    }

    void trustValuesShareTheCardsTrailingEdge_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void trustValuesShareTheCardsTrailingEdge()
    {
        // Latin and Persian values in one card end on the same side, whatever their text's
        // own direction.
        QFETCH(Qt::LayoutDirection, direction);
        QWidget host;
        host.setLayoutDirection(direction);
        auto *card = new TrustCard(&host);
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(card);
        card->setRows(
            {{QStringLiteral("exit"), QStringLiteral("خروجی"), QStringLiteral("SG · 1.2.3.4")},
             {QStringLiteral("logs"), QStringLiteral("لاگ‌ها"),
              QStringLiteral("بدون لاگ")}});
        host.resize(360, 120);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Where the ink of a value begins and ends across its label.
        const auto inkOf = [&](const QString &key) {
            // The label's geometry would not tell where the text is painted inside it, so the
            // label is rendered and its pixels are searched.
            const QImage image =
                card->findChild<Label *>(QStringLiteral("trust_") + key)->grab().toImage();
            // The corner pixel stands for the background, which holds as long as no glyph reaches
            // the top left corner.
            const QRgb ground = image.pixel(0, 0);
            // Both start outside the image on the wrong side, so the first painted column sets
            // both. A label without ink would return its width and -1.
            int first = image.width(), last = -1;
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (image.pixel(x, y) != ground) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
            return std::pair{first, last};
        };
        const auto [latinFirst, latinLast] = inkOf(QStringLiteral("exit"));
        const auto [persianFirst, persianLast] = inkOf(QStringLiteral("logs"));
        // The trailing edge is on the left when the layout runs right to left, so the first inked
        // columns are compared there and the last ones otherwise. The 3 pixels of slack allow for
        // the differing space that glyphs leave at their sides.
        if (direction == Qt::RightToLeft)
            QVERIFY2(qAbs(latinFirst - persianFirst) <= 3,
                     qPrintable(QStringLiteral("%1 / %2").arg(latinFirst).arg(persianFirst)));
        else
            QVERIFY2(qAbs(latinLast - persianLast) <= 3,
                     qPrintable(QStringLiteral("%1 / %2").arg(latinLast).arg(persianLast)));
    }

    // A value wider than its room ends in an ellipsis inside the card, in either direction, and
    // its whole text stays in the tooltip.
    void longTrustValuesElide_data() { trustValuesShareTheCardsTrailingEdge_data(); }
    void longTrustValuesElide()
    {
        QFETCH(Qt::LayoutDirection, direction);
        const QString value =
            QStringLiteral("a-very-long-exit-node-name.example.test · 203.0.113.250");
        QWidget host;
        host.setLayoutDirection(direction);
        auto *card = new TrustCard(&host);
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(card);
        card->setRows({{QStringLiteral("exit"), QStringLiteral("Exit"), value}});
        host.resize(220, 80);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto *shown = card->findChild<Label *>(QStringLiteral("trust_exit"));
        // Proves the premise: if the value did fit, the checks on elision below would say nothing.
        QVERIFY(shown->fontMetrics().horizontalAdvance(value) > shown->contentsRect().width());
        QVERIFY(shown->elides());
        QCOMPARE(shown->toolTip(), value);
        // The label's geometry is relative to its own parent, which need not be the card, so it is
        // moved into the card's coordinates before the comparison.
        QVERIFY(card->rect().contains(
            shown->geometry().translated(shown->parentWidget()->mapTo(card, QPoint()))));
        const QStringList clipped = Screenshots::clippedTexts(&host);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
    }

    // The width of a figure may depend on its shape, such as the number of characters, but not on
    // which digits it holds. Otherwise the labels would jitter each time the numbers change.
    void figuresKeepTheirSizeWhileOnlyDigitsChange()
    {
        QWidget host;
        auto *stats = new SessionStats(&host);
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(stats);
        host.resize(360, 120);
        host.show();
        auto *uptime = stats->findChild<Label *>(QStringLiteral("session_uptime"));
        auto *traffic = stats->findChild<Label *>(QStringLiteral("session_traffic"));
        // The lambda below uses both pointers unchecked, so a renamed label has to fail here.
        QVERIFY(uptime && traffic);
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        const auto show = [&](int secondsAgo, qint64 up, qint64 down) {
            stats->setValues(true, now.addSecs(-secondsAgo), frame(up, down), now);
            // Whatever the digits, the text fits its label.
            QVERIFY(uptime->width() >= uptime->sizeHint().width());
            QVERIFY(traffic->width() >= traffic->sizeHint().width());
        };
        // Sets the reference shapes: an uptime of "00:00:01" and three digits of bytes each way.
        show(1, 100, 200);
        const QSize uptimeSize = uptime->size();
        const QSize trafficSize = traffic->size();
        // The uptimes run from 00:00:11 to 11:11:11 (40271 seconds). All have eight characters,
        // but the mix of digits differs, which would change the width in a font with unequal
        // digits.
        for (const int seconds : {11, 59, 3599, 11 * 3600 + 11 * 60 + 11}) {
            show(seconds, 444, 888);
            QCOMPARE(uptime->size(), uptimeSize);
            QCOMPARE(traffic->size(), trafficSize);
        }
        // A longer shape grows the label, and it does not shrink back.
        show(100 * 3600, 1023, 4000000);
        // "100:00:00" has nine characters where the reference had eight, and "1023 B" is longer
        // than "100 B".
        QVERIFY(uptime->width() > uptimeSize.width());
        QVERIFY(traffic->width() > trafficSize.width());
        const QSize grown = uptime->size();
        show(5, 1, 2);
        // The text is back to eight characters, but the label keeps the room it had for nine.
        QCOMPARE(uptime->size(), grown);
        QCOMPARE(uptime->text(), QStringLiteral("00:00:05"));
        // The traffic line stays centred under the uptime.
        QTRY_VERIFY2(qAbs(traffic->geometry().center().x() - stats->rect().center().x()) <= 1,
                     qPrintable(QStringLiteral("%1 in %2")
                                    .arg(traffic->geometry().center().x())
                                    .arg(stats->width())));
    }

    void ping_data()
    {
        QTest::addColumn<std::optional<qint64>>("latency");
        QTest::addColumn<QString>("value");
        QTest::addColumn<Tone>("tone");
        // No value at all differs from a value of 0: nothing has been measured yet, so the row
        // waits with a muted ellipsis instead of showing a failure.
        QTest::newRow("never measured")
            << std::optional<qint64>() << QStringLiteral("…") << Tone::muted;
        // 200 is the first latency with the warning tone and 199, in the next row, the last good
        // one.
        QTest::newRow("200 ms") << std::optional<qint64>(200) << QStringLiteral("200 ms")
                                << Tone::warning;
        QTest::newRow("199 ms") << std::optional<qint64>(199) << QStringLiteral("199 ms")
                                << Tone::good;
        QTest::newRow("1 ms") << std::optional<qint64>(1) << QStringLiteral("1 ms") << Tone::good;
        // Zero and negative values are not shown as figures; both give dashes in the error tone.
        // The row above has the smallest latency that is shown, 1 ms.
        QTest::newRow("0") << std::optional<qint64>(0) << QStringLiteral("---") << Tone::error;
        QTest::newRow("-1") << std::optional<qint64>(-1) << QStringLiteral("---") << Tone::error;
    }
    void ping()
    {
        QFETCH(std::optional<qint64>, latency);
        const TrustCard::Row row = TrustCard::pingRow(latency, texts());
        QCOMPARE(row.label, QStringLiteral("Ping"));
        QTEST(row.value, "value");
        QTEST(row.tone, "tone");
    }

    void trustRowsFromAKnownPath()
    {
        const auto rows = TrustCard::rows(config(QStringLiteral("203.0.113.5:443")),
                                          path(QStringLiteral("de"), QStringLiteral("Frankfurt")),
                                          120, QStringLiteral("quic"), texts());
        QStringList labels;
        for (const auto &r : rows)
            labels.append(r.label);
        // The order is checked as well as the labels, since the lists are compared element by
        // element.
        QCOMPARE(labels, (QStringList{QStringLiteral("Exit"), QStringLiteral("City"),
                                      QStringLiteral("Protocol"), QStringLiteral("Ping"),
                                      QStringLiteral("Server logs")}));
        // The code as served, not re-cased; the host without its port.
        QCOMPARE(rowOf(rows, QStringLiteral("exit"))->value, QStringLiteral("de · 203.0.113.5"));
        QCOMPARE(rowOf(rows, QStringLiteral("city"))->value, QStringLiteral("Frankfurt"));
        // The configuration says "tls" by default, but the transport passed in, "quic", takes
        // precedence.
        QCOMPARE(rowOf(rows, QStringLiteral("protocol"))->value, QStringLiteral("quic · adaptive"));
        QCOMPARE(rowOf(rows, QStringLiteral("logs"))->value, QStringLiteral("no logs"));
        QCOMPARE(rowOf(rows, QStringLiteral("logs"))->tone, Tone::good);
    }

    void trustRowsWithoutAPath()
    {
        // No path: the bare host, no city, the configuration's transport, "no logs".
        for (const std::optional<QString> &transport :
             {std::optional<QString>(), std::optional<QString>(QString())}) {
            // A missing transport and an empty one must act alike: in both rounds the row falls
            // back to "obfs" from the configuration.
            const auto rows =
                TrustCard::rows(config(QStringLiteral("10.0.0.1:8443"), QStringLiteral("obfs")),
                                std::nullopt, std::nullopt, transport, texts());
            QCOMPARE(rowOf(rows, QStringLiteral("exit"))->value, QStringLiteral("10.0.0.1"));
            // Without a path the row is left out altogether, not shown with an empty value.
            QVERIFY(!rowOf(rows, QStringLiteral("city")));
            QCOMPARE(rowOf(rows, QStringLiteral("protocol"))->value,
                     QStringLiteral("obfs · adaptive"));
            QCOMPARE(rowOf(rows, QStringLiteral("logs"))->value, QStringLiteral("no logs"));
        }
        // A path with an empty code and city: no code before the host and no city row; a server
        // that keeps logs.
        const auto rows =
            TrustCard::rows(config(QStringLiteral("10.0.0.1:8443")),
                            path(QString(), QString(), true), 5, std::nullopt, texts());
        QCOMPARE(rowOf(rows, QStringLiteral("exit"))->value, QStringLiteral("10.0.0.1"));
        QVERIFY(!rowOf(rows, QStringLiteral("city")));
        QCOMPARE(rowOf(rows, QStringLiteral("logs"))->value, QStringLiteral("kept"));
        QCOMPARE(rowOf(rows, QStringLiteral("logs"))->tone, Tone::error);
    }

    void locationLabel()
    {
        const TunnelConfig c = config(QStringLiteral("203.0.113.5:443"));
        // With no configuration there is nothing to name, so the label becomes a prompt.
        QCOMPARE(LocationChip::regionLabel(std::nullopt, std::nullopt, texts()),
                 QStringLiteral("Choose location"));
        // The chip puts the country code in capitals, "de" to "DE", unlike the exit row of the
        // trust card, which leaves it as served.
        QCOMPARE(LocationChip::regionLabel(c, path(QStringLiteral("de"), QStringLiteral("Berlin")),
                                           texts()),
                 QStringLiteral("Auto · DE · Berlin"));
        // An empty city goes together with its separator, so no dot is left at the end.
        QCOMPARE(LocationChip::regionLabel(c, path(QStringLiteral("nl"), QString()), texts()),
                 QStringLiteral("Auto · NL"));
        // A city without a country code is not used. The label falls back to the server name of
        // the configuration, just as it does with no path below.
        QCOMPARE(LocationChip::regionLabel(c, path(QString(), QStringLiteral("Berlin")), texts()),
                 QStringLiteral("Auto · cover.example"));
        QCOMPARE(LocationChip::regionLabel(c, std::nullopt, texts()),
                 QStringLiteral("Auto · cover.example"));
    }

    void invitePulseLook()
    {
        // The resting look contains zeros, against which the relative qFuzzyCompare is of no use,
        // so the whole value is compared instead.
        QCOMPARE(InviteChipState::lookAt(0), (InviteChipState::Look{0.10, 0.60, 0, 6, 0}));
        // At the top of the pulse the fields are compared with a tolerance, because computed
        // fractions may differ from the literals in their last bits.
        const InviteChipState::Look full = InviteChipState::lookAt(1);
        QVERIFY(qFuzzyCompare(full.fillOpacity, 0.16));
        QVERIFY(qFuzzyCompare(full.borderOpacity, 0.95));
        QVERIFY(qFuzzyCompare(full.shadowOpacity, 0.38));
        QVERIFY(qFuzzyCompare(full.shadowBlur, 18));
        QVERIFY(qFuzzyCompare(full.shadowSpread, 1.5));
        // Forward then back, eased: 0 at both ends, 1 in the middle, symmetric.
        QCOMPARE(InviteChipState::cycle(0), 0.0);
        QCOMPARE(InviteChipState::cycle(0.5), 1.0);
        QCOMPARE(InviteChipState::cycle(1), 0.0);
        // 0.2 and 0.8 lie equally far from the middle, one on the way up and one on the way back.
        QVERIFY(qFuzzyCompare(InviteChipState::cycle(0.2), InviteChipState::cycle(0.8)));
        // A straight rise to 1 at phase 0.5 would have reached 0.1 at phase 0.05; an eased one
        // must still be below that.
        QVERIFY(InviteChipState::cycle(0.05) < 0.2 * 0.5); // eased in
    }

    void invitePulseStopsForReducedMotion()
    {
        // A short duration keeps the wait for movement below brief, as this test runs in real
        // time.
        InviteChipState pulse(std::chrono::milliseconds(40));
        QVERIFY(!pulse.running());
        // The argument says whether motion is reduced, so false is what starts the pulse.
        pulse.syncMotion(false);
        QVERIFY(pulse.running());
        QTRY_VERIFY(pulse.value() > 0.2);
        pulse.syncMotion(false); // still running, not restarted
        QVERIFY(pulse.running());
        pulse.syncMotion(true);
        QVERIFY(!pulse.running());
        // Stopping returns the pulse to rest; it does not freeze at the value it had reached.
        QCOMPARE(pulse.value(), 0.0);
        pulse.syncMotion(false);
        QVERIFY(pulse.running());
    }

    void invitePulseFollowsTheClockOnlyWhileSeen()
    {
        using std::chrono::milliseconds;
        ManualMonotonicClock clock;
        // The 1000 ms cover one direction only. A full cycle there and back takes 2000 ms, and the
        // phases below are fractions of that.
        InviteChipState pulse(milliseconds(1000), clock);
        pulse.syncMotion(false);
        QVERIFY(pulse.ticking());
        clock.advanceMs(500);
        pulse.tick();
        // 500 of 2000 ms is phase 0.25.
        QCOMPARE(pulse.value(), InviteChipState::cycle(0.25));
        // Unseen: no frames, and the phase waits where it was.
        pulse.setVisible(false);
        // The two flags differ on purpose: running() tells that the pulse is switched on,
        // ticking() that it is also producing frames.
        QVERIFY(pulse.running());
        QVERIFY(!pulse.ticking());
        clock.advanceMs(700);
        pulse.tick();
        QCOMPARE(pulse.value(), InviteChipState::cycle(0.25));
        pulse.setVisible(true);
        QVERIFY(pulse.ticking());
        clock.advanceMs(500);
        pulse.tick();
        // The phase goes on from 0.25 by 500 / 2000 to 0.5, the peak. Had the 700 unseen
        // milliseconds counted, it would be at 0.85 instead.
        QCOMPARE(pulse.value(), 1.0);
        // Without end: many cycles later it is where the same phase puts it.
        clock.advanceMs(10 * 2000 + 250);
        pulse.tick();
        // Ten whole cycles change nothing, and 250 / 2000 moves the phase from 0.5 to 0.625. That
        // is on the way back and mirrors 0.375, since 1 - 0.625 = 0.375.
        QCOMPARE(pulse.value(), InviteChipState::cycle(0.375));
        // Reduced motion while unseen: it stays at rest when seen again.
        pulse.setVisible(false);
        pulse.syncMotion(true);
        pulse.setVisible(true);
        // Becoming visible resumes only a pulse that is still switched on, and reduced motion has
        // switched this one off.
        QVERIFY(!pulse.ticking());
        QCOMPARE(pulse.value(), 0.0);
    }

    void inviteChipPulsesOnlyWhileShownInTheActiveWindow()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *chip = new InviteChip(QStringLiteral("Invite a friend"));
        // The chip was made without a parent; adding it to the layout makes it a child of the
        // window, which then owns it.
        layout->addWidget(chip);
        chip->pulse().syncMotion(false);
        QVERIFY(chip->pulse().running());
        QVERIFY(!chip->pulse().ticking()); // not on screen yet
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(chip->pulse().ticking());
        chip->hide();
        // Hiding and showing the chip must take effect at once, so these checks do not wait. The
        // changes of the active window further down go through the window system and need
        // QTRY_VERIFY.
        QVERIFY(!chip->pulse().ticking());
        chip->show();
        QVERIFY(chip->pulse().ticking());
        // Another window active: the chip rests until its own window is active again.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!chip->pulse().ticking());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(chip->pulse().ticking());
        // Minimised: no frames until the window is back.
        window.showMinimized();
        QTRY_VERIFY(!chip->pulse().ticking());
        window.showNormal();
        // A restored window need not be the active one, and the chip pulses only in an active
        // window.
        window.activateWindow();
        QTRY_VERIFY(chip->pulse().ticking());
    }

    void partnerSpinnerTurnsOnlyWhileBusy()
    {
        PartnerPowerButton button(TunnelState::disconnected, 180, QStringLiteral("Power"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.accessibleName(), QStringLiteral("Power"));
        QVERIFY(!button.spinning());
        // The button counts as busy in the two states of change, connecting and disconnecting, and
        // in no other state tried here.
        button.setState(TunnelState::connecting);
        QVERIFY(button.spinning());
        button.setState(TunnelState::connected);
        QVERIFY(!button.spinning());
        button.setState(TunnelState::disconnecting);
        QVERIFY(button.spinning());
        // The state is still disconnecting, so only the hiding can have stopped the spinner.
        button.hide();
        QVERIFY(!button.spinning());
        button.setState(TunnelState::error);
        QVERIFY(!button.spinning());
    }

    void errorLineKeepsFourLines()
    {
        ErrorLine line;
        // The phrase has 13 characters, so this makes 520, too many for four lines at a width of
        // 300.
        line.setErrorText(QStringLiteral("dial failed: ").repeated(40));
        // The lines are worked out for the width passed in, so the widget does not have to be
        // shown.
        const QStringList lines = line.shownLines(300);
        QCOMPARE(lines.size(), ErrorLine::maxLines);
        // The ellipsis at the end of the last line tells the reader that text was cut off.
        QVERIFY(lines.constLast().endsWith(QStringLiteral("…")));
        line.setErrorText(QStringLiteral("refused"));
        // A text that fits comes back as a single line with no ellipsis, and nothing remains of
        // the long one.
        QCOMPARE(line.shownLines(300), QStringList{QStringLiteral("refused")});
    }
};

// Provides main() with a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestConnectParts)
#include "tst_connect_parts.moc"
