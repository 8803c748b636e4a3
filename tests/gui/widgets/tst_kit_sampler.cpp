/*
 * Puts the whole widget kit on one window for every screenshot variant, and in a second test opens
 * a dialog over it. Each test applies its variant before it reads the strings and builds the
 * widgets, so that both follow the language and theme of that row. The window is then captured,
 * and only after that are the shown texts searched for missing or clipped ones.
 */
#include "support/kit_sampler.h"
#include "support/screenshot.h"

#include "l10n/app_localizations.h"
#include "widgets/kit_dialog.h"
#include "widgets/kit_timings.h"
#include "widgets/navigation_bar.h"
#include "widgets/navigation_rail.h"
#include "widgets/snack_bar_host.h"

#include <QApplication>
#include <QTest>

class TstKitSampler final : public QObject
{
    Q_OBJECT

private slots:
    // Every kit timing runs at a hundredth of its length: a 300 ms slide would take 3 ms.
    void initTestCase() { KitTimings::setCurrent(KitTimings().scaled(0.01)); }

    void sampler_data()
    {
        QTest::addColumn<ScreenshotVariant>("variant");
        for (const ScreenshotVariant &v : Screenshots::variants())
            QTest::newRow(qPrintable(v.suffix())) << v;
        // Chinese and Kazakh come from fallback fonts; they must show real glyphs, unclipped.
        QTest::newRow("light-zh") << ScreenshotVariant{ThemeBrightness::light,
                                                       QStringLiteral("zh")};
        QTest::newRow("dark-kk") << ScreenshotVariant{ThemeBrightness::dark, QStringLiteral("kk")};
    }
    void sampler()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto l10n = AppLocalizations::current();
        KitSampler sampler(variant.wide);
        // The message must still be up when the visible texts are collected below, hence a
        // duration far longer than the capture.
        sampler.snackBars()->showMessage(l10n->logsCopySuccess(), std::chrono::minutes(1));
        // Taller than a window, so that the whole kit is on one picture.
        const QSize size(variant.size().width(), variant.wide ? 1100 : 1480);
        const QString path =
            Screenshots::capture(sampler, QStringLiteral("kit-sampler"), variant, size);
        QVERIFY(!path.isEmpty());

        // Persian is the one language expected to mirror the layout; the zh and kk rows must stay
        // left-to-right.
        QCOMPARE(sampler.layoutDirection(),
                 variant.language == QLatin1String("fa") ? Qt::RightToLeft : Qt::LeftToRight);
        // Exactly one kind of navigation may exist: the rail when wide, the bar when narrow.
        QCOMPARE(sampler.findChild<NavigationRail *>() != nullptr, variant.wide);
        QCOMPARE(sampler.findChild<NavigationBar *>() != nullptr, !variant.wide);
        const QStringList texts = Screenshots::visibleTexts(&sampler);
        for (const QString &expected :
             {l10n->settings(), l10n->killSwitch(), l10n->save(), l10n->logsCopySuccess()})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
        auto *killSwitch = sampler.findChild<QWidget *>(QStringLiteral("sample_switch_on"));
        QCOMPARE(killSwitch->accessibleName(), l10n->killSwitch());
        const QStringList clipped = Screenshots::clippedTexts(&sampler);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
    }

    void dialog_data()
    {
        QTest::addColumn<ScreenshotVariant>("variant");
        for (const ScreenshotVariant &v : Screenshots::variants())
            QTest::newRow(qPrintable(v.suffix())) << v;
    }
    void dialog()
    {
        QFETCH(ScreenshotVariant, variant);
        // The rows include the wide variants, which would only repeat the narrow picture.
        if (variant.wide)
            QSKIP("a dialog does not change with the window's width");
        variant.apply();
        const auto l10n = AppLocalizations::current();
        KitSampler sampler(false);
        sampler.resize(variant.size());
        sampler.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sampler));
        // The coroutine runs at once up to its first wait, so the dialog is already the active
        // modal widget when this call returns.
        auto task = KitDialog::ask(
            &sampler, l10n->killSwitchTemporaryDisable(), l10n->killSwitchTemporaryDisableConfirm(),
            {{l10n->cancel(), false, DialogAction::Kind::text, QStringLiteral("dialog_cancel"),
              false},
             {l10n->killSwitchDisable(), true, DialogAction::Kind::filledError,
              QStringLiteral("dialog_confirm"), true}});
        auto *dialog = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        Screenshots::settle(20);
        QVERIFY(!Screenshots::grab(*dialog, QStringLiteral("kit-dialog"), variant).isEmpty());
        QVERIFY2(Screenshots::clippedTexts(dialog).isEmpty(),
                 qPrintable(Screenshots::clippedTexts(dialog).join(u'\n')));
        // Closes the dialog while the sampler it lies over still exists.
        dialog->reject();
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TstKitSampler)
#include "tst_kit_sampler.moc"
