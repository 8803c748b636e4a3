#include "banners/connection_status_bar_content.h"

#include "l10n/app_localizations.h"
#include "l10n/lookup_app_localizations.h"

#include <QTest>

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
        const std::optional<QString> none;
        const auto p = Content::Tone::progress;
        const auto e = Content::Tone::error;
        QTest::newRow("disconnected takes no space")
            << T::disconnected << none << "host.example" << false << p << ""
            << Content::Action::none << "";
        QTest::newRow("connected takes no space") << T::connected << none << "host.example" << false
                                                  << p << "" << Content::Action::none << "";
        QTest::newRow("connecting with a label")
            << T::connecting << none << "host.example" << true << p
            << "Connecting... · host.example" << Content::Action::cancel << "Cancel";
        QTest::newRow("connecting without a selection")
            << T::connecting << none << "" << true << p << "Connecting..."
            << Content::Action::cancel << "Cancel";
        QTest::newRow("disconnecting has no action")
            << T::disconnecting << none << "host.example" << true << p << "Disconnecting..."
            << Content::Action::none << "";
        QTest::newRow("error without a text") << T::error << none << "host.example" << true << e
                                              << "Error" << Content::Action::retry << "Retry";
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
        QCOMPARE(got.has_value(), shown);
        if (!shown)
            return;
        QTEST(got->tone, "tone");
        QTEST(got->text, "text");
        QTEST(got->action, "action");
        QTEST(got->actionLabel, "actionLabel");
    }
};

QTEST_MAIN(TestConnectionStatusBar)
#include "tst_connection_status_bar.moc"
