#include "support/await_task.h"
#include "support/fake_host_brightness_reader.h"
#include "support/fake_reduced_motion_reader.h"
#include "support/memory_preference_store.h"
#include "support/recording_host_channel.h"

#include "app/appearance_frame.h"
#include "app/apply_language.h"
#include "app/staged_retranslation.h"
#include "appearance/locale_provider.h"
#include "appearance/motion_preference.h"
#include "appearance/theme_provider.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "theme/theme_restyler.h"
#include "widgets/cross_fade.h"
#include "widgets/kit_timings.h"
#include "widgets/label.h"
#include "widgets/text_field.h"
#include "widgets/window_still.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace {
// A screen as every screen is written: its text set in retranslate(), which a language change
// runs again. It counts the changes it hears.
class ProbeScreen final : public QWidget
{
public:
    ProbeScreen()
        : title(new Label)
        , field(new TextField)
    {
        auto *column = new QVBoxLayout(this);
        column->addWidget(title);
        column->addWidget(field);
        retranslate();
    }

    Label *title;
    TextField *field;
    int styleChanges = 0;
    int languageChanges = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::LanguageChange) {
            ++languageChanges;
            retranslate();
        } else if (event->type() == QEvent::StyleChange) {
            ++styleChanges;
        }
    }

private:
    void retranslate() { title->setText(AppLocalizations::current()->tabSettings()); }
};

// The frame over its holders, with the host's brightness and motion request as a test sets them.
struct FrameRig
{
    explicit FrameRig(bool withMotion = true)
    {
        frame = std::make_unique<AppearanceFrame>(
            theme, locale, [this](QWidget *) { return screen = new ProbeScreen; },
            withMotion ? &motion : nullptr);
        frame->resize(400, 600);
        QTest::qWaitFor([this] { return theme.loaded() && locale.loaded() && motion.loaded(); });
        QCoreApplication::processEvents();
    }

    MemoryPreferenceStore preferences;
    FakeHostBrightnessReader host;
    RecordingHostChannel window;
    FakeReducedMotionReader motionReader;
    ThemeProvider theme{preferences, host, window.channel(),
                        ThemeTimings{std::chrono::milliseconds(20)}};
    LocaleProvider locale{preferences};
    MotionPreference motion{motionReader};
    QPointer<ProbeScreen> screen;
    std::unique_ptr<AppearanceFrame> frame;
};
} // namespace

class TstAppearanceFrame final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KitTimings::setCurrent(KitTimings().scaled(0.05)); }

    // First, while the application has no sheet yet: the first frame is drawn from the palette
    // alone, and the sheet joins with both looks of the accent once a window is on screen, so
    // that a switch then restyles in place instead of setting a new application sheet.
    void theSheetJoinsOnceAWindowIsOnScreen()
    {
        FrameRig rig;
        QVERIFY(qApp->styleSheet().isEmpty());
        QVERIFY(!Theme::current().isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 Theme::current().palette.color(QPalette::Window));

        rig.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.frame.get()));
        QTRY_VERIFY(qApp->styleSheet().contains(QStringLiteral("[themeLook=\"dark\"]")));
        const QString both = qApp->styleSheet();
        QVERIFY(both.contains(QStringLiteral("[themeLook=\"light\"]")));
        QVERIFY(rig.screen->styleChanges >= 1);

        awaitTask(rig.theme.setMode(ThemeMode::dark));
        QTRY_VERIFY(Theme::current().isDark());
        QCOMPARE(qApp->styleSheet(), both);

        // A frame made once the application has a sheet starts in it.
        FrameRig later;
        QCOMPARE(qApp->styleSheet(), both);
    }

    void changesRestyleAndRetranslateTheSameScreen()
    {
        FrameRig rig;
        QVERIFY(rig.screen);
        QPointer<ProbeScreen> built = rig.screen;
        QVERIFY(!Theme::current().isDark()); // undecided host: the frame's own light default
        built->field->setText(QStringLiteral("typed"));
        const int themes = rig.frame->themeChanges();
        const int languages = rig.frame->languageChanges();

        awaitTask(rig.locale.setLocale(QStringLiteral("fa")));
        awaitTask(rig.theme.setMode(ThemeMode::dark));
        QTRY_COMPARE(rig.frame->languageChanges(), languages + 1);
        QCOMPARE(rig.frame->themeChanges(), themes + 1);
        QVERIFY(Theme::current().isDark());
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(rig.frame->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(AppLocalizations::current()->localeName(), QStringLiteral("fa"));

        // The same screen, with what was typed into it, in the new language and look.
        QCOMPARE(rig.screen, built);
        QCOMPARE(rig.frame->content(), built.data());
        QCOMPARE(built->field->text(), QStringLiteral("typed"));
        QCOMPARE(built->title->text(), AppLocalizations::current()->tabSettings());
        QCOMPARE(built->languageChanges, 1);
        QVERIFY(built->styleChanges >= 1);

        // The system mode follows the host once it is known.
        awaitTask(rig.theme.setMode(ThemeMode::system));
        rig.host.value = HostBrightness::dark;
        QTRY_COMPARE(rig.theme.platformBrightness(), HostBrightness::dark);
        QTRY_VERIFY(Theme::current().isDark());
        awaitTask(rig.locale.setLocale(QStringLiteral("de")));
        QTRY_COMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(AppLocalizations::current()->localeName(), QStringLiteral("en"));
        QCOMPARE(built->title->text(), AppLocalizations::current()->tabSettings());
        QCOMPARE(rig.screen, built);
    }

    void notificationsThatChangeNothingShownApplyNothing()
    {
        FrameRig rig;
        awaitTask(rig.theme.setMode(ThemeMode::dark));
        QTRY_VERIFY(Theme::current().isDark());
        // The window is not shown: once styled, it takes the new look on a later turn.
        QTRY_VERIFY(!rig.screen->testAttribute(Qt::WA_WState_Polished) ||
                    ThemeRestyler::isCurrent(rig.screen));
        const int themes = rig.frame->themeChanges();
        const int languages = rig.frame->languageChanges();
        const int styleChanges = rig.screen->styleChanges;
        const int languageChanges = rig.screen->languageChanges;

        // The host's brightness flips while the mode is fixed; the same language again; the same
        // accent again.
        rig.host.value = HostBrightness::light;
        QTRY_COMPARE(rig.theme.platformBrightness(), HostBrightness::light);
        awaitTask(rig.locale.setLocale(rig.frame->look().language));
        rig.frame->setAccent(rig.frame->look().accent);
        QTest::qWait(30);
        QCOMPARE(rig.frame->themeChanges(), themes);
        QCOMPARE(rig.frame->languageChanges(), languages);
        QCOMPARE(rig.screen->styleChanges, styleChanges);
        QCOMPARE(rig.screen->languageChanges, languageChanges);

        // Another accent is another look.
        rig.frame->setAccent(QColor(0xFF, 0x40, 0x81));
        QTRY_COMPARE(rig.frame->themeChanges(), themes + 1);
        QCOMPARE(Theme::current().colors.primary, QColor(0xFF, 0x40, 0x81));
        QCOMPARE(rig.frame->languageChanges(), languages);
    }

    void aNewThemeFadesInUnlessMotionIsReduced_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }
    void aNewThemeFadesInUnlessMotionIsReduced()
    {
        QFETCH(bool, reduce);
        FrameRig rig;
        rig.motionReader.announce(reduce);
        QTRY_COMPARE(rig.motion.reduceMotion(), reduce);
        rig.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.frame.get()));

        awaitTask(rig.theme.setMode(ThemeMode::dark));
        QTRY_VERIFY(Theme::current().isDark());
        QPointer<CrossFade> fade = CrossFade::of(rig.frame.get());
        QCOMPARE(fade.isNull(), reduce);
        if (reduce)
            return;
        // A picture of the light window over the dark one, fading out and then gone.
        QVERIFY(fade->opacity() > 0.5);
        QVERIFY(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(fade->geometry(), rig.frame->rect());
        QTRY_VERIFY(fade.isNull());

        // A language change alone does not fade.
        awaitTask(rig.locale.setLocale(QStringLiteral("ru")));
        QTRY_COMPARE(AppLocalizations::current()->localeName(), QStringLiteral("ru"));
        QVERIFY(!CrossFade::of(rig.frame.get()));
    }

    // On screen, the widgets hear the change over several turns while the window holds its
    // frame of the old texts, and it draws again once every one of them has heard it, once.
    void aShownWindowTakesTheLanguageInStepsUnderAStill()
    {
        FrameRig rig;
        rig.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.frame.get()));
        const int heard = rig.screen->languageChanges;
        const int languages = rig.frame->languageChanges();

        awaitTask(rig.locale.setLocale(QStringLiteral("fa")));
        QTRY_COMPARE(rig.frame->languageChanges(), languages + 1);
        QTRY_VERIFY(!rig.frame->findChild<WindowStill *>());
        QVERIFY(!StagedRetranslation::isUnderWay());
        QVERIFY(rig.frame->updatesEnabled());
        QCOMPARE(rig.screen->languageChanges, heard + 1);
        QCOMPARE(rig.screen->title->text(), AppLocalizations::current()->tabSettings());
        QCOMPARE(rig.frame->layoutDirection(), Qt::RightToLeft);
        QVERIFY(!CrossFade::of(rig.frame.get()));

        // Told to every widget at once, a change ends one under way, which then tells no one.
        int done = 0;
        applyLanguageInSteps(QStringLiteral("ru"), [&done] { ++done; });
        QVERIFY(StagedRetranslation::isUnderWay());
        applyLanguage(QStringLiteral("en"));
        QCOMPARE(done, 1);
        QVERIFY(!StagedRetranslation::isUnderWay());
        QCOMPARE(rig.screen->languageChanges, heard + 2);
        QTest::qWait(20);
        QCOMPARE(rig.screen->languageChanges, heard + 2);
        QCOMPARE(rig.screen->title->text(), AppLocalizations::current()->tabSettings());
    }

    void theToolkitsOwnTextsFollowTheLanguage()
    {
        const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QDir(dir).exists(QStringLiteral("qtbase_fa.qm")))
            QSKIP("the host has no translations of Qt's own texts");
        FrameRig rig;
        awaitTask(rig.locale.setLocale(QStringLiteral("en")));
        QTRY_COMPARE(AppLocalizations::current()->localeName(), QStringLiteral("en"));
        const QString english = QCoreApplication::translate("QPlatformTheme", "Cancel");
        QCOMPARE(english, QStringLiteral("Cancel"));
        awaitTask(rig.locale.setLocale(QStringLiteral("fa")));
        QTRY_COMPARE(AppLocalizations::current()->localeName(), QStringLiteral("fa"));
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != english);
        awaitTask(rig.locale.setLocale(QStringLiteral("en")));
        QTRY_COMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), english);
    }
};

QTEST_MAIN(TstAppearanceFrame)
#include "tst_appearance_frame.moc"
