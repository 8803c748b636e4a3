/*
 * Checks what the connection strip shows and does in the various tunnel states, on two levels. A
 * table test feeds Content::forState plain values and compares the optional result with the
 * expected columns. The other tests put a real ConnectionStatusBar on the TunnelProvider of a
 * TunnelRig, whose core calls can be held, released or given a scripted answer. The order in them
 * matters: hold or script the core call first, start the task, check the passing state, release,
 * and then await the task.
 */
#include "banners/connection_status_bar.h"
#include "banners/connection_status_bar_content.h"
#include "l10n/app_localizations.h"
#include "l10n/lookup_app_localizations.h"
#include "widgets/text_button.h"

#include "core/tunnel/tunnel_rig.h"
#include "support/screenshot.h"
#include "support/screenshot_rows.h"

#include <QTest>
#include <QVBoxLayout>

#include <memory>

using Content = ConnectionStatusBarContent;
Q_DECLARE_METATYPE(TunnelState)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ConnectionStatusBarContent::Tone)
Q_DECLARE_METATYPE(ConnectionStatusBarContent::Action)

class TestConnectionStatusBar final : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppLocalizations> en = lookupAppLocalizations(LocaleId::fromString(u"en"_qs));

private slots:
    void content_data()
    {
        QTest::addColumn<TunnelState>("state");
        QTest::addColumn<std::optional<QString>>("lastError");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<Content::Tone>("tone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Content::Action>("action");
        QTest::addColumn<QString>("actionLabel");
        using T = TunnelState;
        // none means that there is no error text at all, which the rows keep apart from an empty
        // one: in the error state none gives "Error", while an empty string gives an empty text.
        const std::optional<QString> none;
        const auto p = Content::Tone::progress;
        const auto e = Content::Tone::error;
        // For the two rows that take no space, content() stops after the shown column, so their
        // tone, text and action are not compared.
        QTest::newRow("disconnected takes no space")
            << T::disconnected << none << "host.example" << false << p << ""
            << Content::Action::none << "";
        QTest::newRow("connected takes no space") << T::connected << none << "host.example" << false
                                                  << p << "" << Content::Action::none << "";
        QTest::newRow("connecting with a label")
            << T::connecting << none << "host.example" << true << p
            << "Connecting... · host.example" << Content::Action::cancel << "Cancel";
        // An empty label drops the separator as well: the text is "Connecting..." and not
        // "Connecting... · ".
        QTest::newRow("connecting without a selection")
            << T::connecting << none << "" << true << p << "Connecting..."
            << Content::Action::cancel << "Cancel";
        QTest::newRow("disconnecting has no action")
            << T::disconnecting << none << "host.example" << true << p << "Disconnecting..."
            << Content::Action::none << "";
        QTest::newRow("error without a text") << T::error << none << "host.example" << true << e
                                              << "Error" << Content::Action::retry << "Retry";
        // This row and the next give codes that become a readable sentence. Other text passes
        // through as it came, line break included, as the row after them shows.
        QTest::newRow("cancelled authentication")
            << T::error << std::optional<QString>(u"biometric_required_canceled"_qs) << "" << true
            << e << "Biometric authentication was cancelled. Tap Retry to try again."
            << Content::Action::retry << "Retry";
        QTest::newRow("no network permission")
            << T::error << std::optional<QString>(u"no_network_permission"_qs) << "" << true << e
            << en->noNetworkPermission() << Content::Action::retry << "Retry";
        QTest::newRow("a core failure text unchanged")
            << T::error << std::optional<QString>(u"dial tcp: i/o timeout\nsecond line"_qs) << ""
            << true << e << "dial tcp: i/o timeout\nsecond line" << Content::Action::retry
            << "Retry";
        QTest::newRow("an empty failure text stays empty")
            << T::error << std::optional<QString>(u""_qs) << "" << true << e << ""
            << Content::Action::retry << "Retry";
    }
    void content()
    {
        QFETCH(TunnelState, state);
        QFETCH(std::optional<QString>, lastError);
        QFETCH(QString, label);
        QFETCH(bool, shown);
        const auto got = Content::forState(state, lastError, label, *en);
        // forState returns an optional, and an empty one means that the bar takes no space. got
        // may be dereferenced only when it holds a value, hence the early return.
        QCOMPARE(got.has_value(), shown);
        if (!shown)
            return;
        QTEST(got->tone, "tone");
        QTEST(got->text, "text");
        QTEST(got->action, "action");
        QTEST(got->actionLabel, "actionLabel");
    }

    // ------------------------------------------------------------ the widget on the real holder

    void cancelWhileConnectingHidesTheBar()
    {
        // The texts expected below are English, and the variant carries theme and language, so the
        // default one is applied before the widget is built.
        ScreenshotVariant{}.apply();
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        int taps = 0;
        ConnectionStatusBar bar(t, [&] { ++taps; });
        QVERIFY(bar.isHidden()); // disconnected: no space
        // Holding the start call keeps the tunnel in connecting for as long as the checks need; a
        // quick core could otherwise pass through that state between two polls.
        rig.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        auto attempt = t.connect();
        QTRY_COMPARE(t.state(), TunnelState::connecting);
        bar.resize(400, ConnectionStatusBar::barHeight);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.content()->text, QStringLiteral("Connecting... · 127.0.0.1"));
        QCOMPARE(bar.accessibleName(), bar.content()->text);
        QCOMPARE(bar.actionButton()->text(), QStringLiteral("Cancel"));
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(40, 20));
        QCOMPARE(taps, 1);
        bar.actionButton()->click(); // its own tap: no tap of the bar
        QCOMPARE(taps, 1);
        // The Cancel click came while the start call was still held. The call is let go before the
        // attempt is awaited, since awaiting first could mean waiting for a call that nobody
        // releases. The end state is disconnected, not connected.
        rig.core.release(QStringLiteral("TavrinStartDesktopVPN"));
        awaitTask(std::move(attempt));
        QTRY_COMPARE(t.state(), TunnelState::disconnected);
        QVERIFY(bar.isHidden());
    }

    void retryAfterAFailureConnectsAgain()
    {
        ScreenshotVariant{}.apply();
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        ConnectionStatusBar bar(t, [] {});
        // The scripted text makes the first attempt fail. It does not carry over to the retry
        // below, which reaches connected once its held call is released.
        rig.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"),
                              QStringLiteral("biometric_required_canceled"));
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::error);
        QVERIFY(!bar.isHidden());
        QCOMPARE(bar.content()->text, en->biometricRequiredCanceled());
        QCOMPARE(bar.actionButton()->text(), QStringLiteral("Retry"));
        rig.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        bar.actionButton()->click();
        QTRY_COMPARE(t.state(), TunnelState::connecting);
        QCOMPARE(bar.content()->text, QStringLiteral("Connecting... · 127.0.0.1"));
        rig.core.release(QStringLiteral("TavrinStartDesktopVPN"));
        QTRY_COMPARE(t.state(), TunnelState::connected);
        QVERIFY(bar.isHidden());
        awaitTask(t.disconnect());
    }

    void screenshots_data() { addScreenshotRows(); }
    // The bar in its three states, over the top of a page.
    void screenshots()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        TunnelRig rig;
        rig.saveConfigs({testConfig(QStringLiteral("nl-ams-1.example.net:443"))});
        TunnelProvider &t = rig.load();
        // Builds a fresh page and bar for one state and takes the picture. The page owns the
        // layout and, once it is added, the bar, so both go when the lambda ends. A failed check
        // leaves the lambda, not the whole slot.
        auto shoot = [&](const QString &state) {
            QWidget page;
            auto *column = new QVBoxLayout(&page);
            column->setContentsMargins(0, 0, 0, 0);
            auto *bar = new ConnectionStatusBar(t, [] {});
            column->addWidget(bar);
            column->addStretch(1);
            QVERIFY(!Screenshots::capture(page, QStringLiteral("status_bar_") + state, variant,
                                          QSize(400, 72))
                         .isEmpty());
            QVERIFY(bar->isVisible());
            QCOMPARE(bar->height(), ConnectionStatusBar::barHeight);
        };
        rig.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        auto attempt = t.connect();
        QTRY_COMPARE(t.state(), TunnelState::connecting);
        shoot(QStringLiteral("connecting"));
        rig.core.release(QStringLiteral("TavrinStartDesktopVPN"));
        awaitTask(std::move(attempt));
        // The stop needs a hold for the same reason as the start: disconnecting could be over
        // before the picture is taken.
        rig.core.hold(QStringLiteral("TavrinStopTunnel"));
        auto stopping = t.disconnect();
        QTRY_COMPARE(t.state(), TunnelState::disconnecting);
        shoot(QStringLiteral("disconnecting"));
        rig.core.release(QStringLiteral("TavrinStopTunnel"));
        awaitTask(std::move(stopping));
        // A long text on purpose: the height check in the lambda then also shows that a long
        // failure does not make the bar grow.
        rig.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"),
                              QStringLiteral("dial tcp 203.0.113.7:443: i/o timeout after 20 s "
                                             "while the handshake was still waiting"));
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::error);
        shoot(QStringLiteral("error"));
        QVERIFY(texts);
    }
};

QTEST_MAIN(TestConnectionStatusBar)
#include "tst_connection_status_bar.moc"
