#include "support/await_task.h"
#include "support/fake_host_brightness_reader.h"
#include "support/memory_preference_store.h"
#include "support/recording_host_channel.h"

#include "app/appearance_frame.h"
#include "appearance/locale_provider.h"
#include "appearance/theme_provider.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "widgets/label.h"

#include <QApplication>
#include <QTest>

class TstAppearanceFrame final : public QObject
{
    Q_OBJECT

private slots:
    void languageAndThemeChangesRebuildTheScreens()
    {
        MemoryPreferenceStore preferences;
        FakeHostBrightnessReader host;
        RecordingHostChannel window;
        ThemeProvider theme(preferences, host, window.channel(),
                            ThemeTimings{std::chrono::milliseconds(20)});
        LocaleProvider locale(preferences);
        AppearanceFrame frame(theme, locale, [] {
            auto l10n = AppLocalizations::current();
            auto *label = new Label(l10n->tabSettings());
            label->setObjectName(QStringLiteral("title"));
            return label;
        });
        QTRY_VERIFY(theme.loaded() && locale.loaded());
        QTRY_VERIFY(frame.builds() >= 2);
        QVERIFY(!Theme::current().isDark()); // undecided host: the frame's own light default

        const int before = frame.builds();
        awaitTask(locale.setLocale(QStringLiteral("fa")));
        awaitTask(theme.setMode(ThemeMode::dark));
        QTRY_COMPARE(frame.builds(), before + 1); // both changes, one rebuild
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(frame.layoutDirection(), Qt::RightToLeft);
        QVERIFY(Theme::current().isDark());
        auto *title = frame.findChild<Label *>(QStringLiteral("title"));
        QTRY_VERIFY(title && title == frame.content());
        QCOMPARE(title->text(), AppLocalizations::current()->tabSettings());
        QCOMPARE(AppLocalizations::current()->localeName(), QStringLiteral("fa"));

        // The system mode follows the host once it is known.
        awaitTask(theme.setMode(ThemeMode::system));
        host.value = HostBrightness::dark;
        QTRY_COMPARE(theme.platformBrightness(), HostBrightness::dark);
        QTRY_VERIFY(Theme::current().isDark());
        awaitTask(locale.setLocale(QStringLiteral("de")));
        QTRY_COMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(AppLocalizations::current()->localeName(), QStringLiteral("en"));
    }
};

QTEST_MAIN(TstAppearanceFrame)
#include "tst_appearance_frame.moc"
