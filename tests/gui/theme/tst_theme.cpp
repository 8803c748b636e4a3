/*
 * Checks the themes as plain values first, then what applying one does to the application. The
 * light and dark themes are compared with fixed colours and radii, their style sheets are searched
 * for unfilled tokens, and the token filler is run on small templates. Another test installs the
 * embedded font, applies the dark theme and reads the result back from QApplication. The last one
 * pins the limits between the narrow and the wide layout, for a size and for a widget in a window.
 */
#include "theme/apply_theme.h"
#include "theme/tavrin_theme.h"
#include "theme/theme_fonts.h"
#include "theme/theme_style_sheet.h"
#include "theme/wide_layout.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

class TstTheme final : public QObject
{
    Q_OBJECT

private slots:
    void schemesFollowTheTables()
    {
        const QColor accent = argb(0xFF3366FF);
        const Theme light = tavrinLightTheme(accent);
        const Theme dark = tavrinDarkTheme(accent);
        QVERIFY(!light.isDark());
        QVERIFY(dark.isDark());
        QCOMPARE(light.colors.primary, accent);
        QCOMPARE(dark.colors.primary, accent);
        // rgba() compares 8 bits per channel. QColor's own equality also looks at its finer
        // internal components, where a computed opacity could differ without being visible.
        QCOMPARE(light.colors.primaryContainer.rgba(), withOpacity(accent, 0.1).rgba());
        QCOMPARE(light.colors.shadow.alpha(), 0x1F);
        QCOMPARE(dark.colors.surfaceTint, accent);
        QCOMPARE(light.colors.surfaceTint, argb(0xFF00C853));
        QCOMPARE(light.background, argb(0xFFF5F5F7));
        QCOMPARE(dark.background, argb(0xFF12121F));
        QCOMPARE(light.card, argb(0xFFFFFFFF));
        QCOMPARE(light.field, argb(0xFFF5F5F7));
        QCOMPARE(dark.card, argb(0xFF222236));
        QCOMPARE(dark.field, argb(0xFF222236));
        QCOMPARE(light.snackBar, argb(0xFF1A1A2E));
        QCOMPARE(dark.onSnackBar, argb(0xFFE8E8EB));
        QCOMPARE(dark.colors.secondaryContainer.rgba(), withOpacity(argb(0xFFFF8F00), 0.15).rgba());
        // Roles the tables leave open take their neighbours.
        QCOMPARE(dark.colors.errorContainer(), dark.colors.error);
        QCOMPARE(light.colors.tertiaryContainer(), argb(0xFF448AFF));
        QCOMPARE(light.radii.card, 14);
        QCOMPARE(light.radii.button, 12);
        QCOMPARE(light.radii.field, 12);
        QCOMPARE(light.radii.snackBar, 12);
        QCOMPARE(light.radii.fab, 16);
        QCOMPARE(light.palette.color(QPalette::Window), light.background);
        QCOMPARE(dark.palette.color(QPalette::WindowText), dark.colors.onSurface);
    }

    void styleSheetHasEveryTokenFilled()
    {
        for (const Theme &theme :
             {tavrinLightTheme(Theme::defaultAccent()), tavrinDarkTheme(Theme::defaultAccent())}) {
            QVERIFY(!theme.styleSheet.isEmpty());
            // Only letters directly between braces count as a token, so the braces of an ordinary
            // rule, with spaces and colons inside, do not match.
            const auto left =
                QRegularExpression(QStringLiteral("\\{[A-Za-z]+\\}")).match(theme.styleSheet);
            QVERIFY2(!left.hasMatch(), qPrintable(left.captured(0)));
            // HexArgb writes the colour as #aarrggbb, so the sheet must carry the alpha as well.
            // The 14px below is the card radius of the theme.
            QVERIFY(theme.styleSheet.contains(theme.colors.primary.name(QColor::HexArgb)));
            QVERIFY(theme.styleSheet.contains(QStringLiteral("border-radius: 14px")));
        }
    }

    void fillReplacesOnlyKnownTokens_data()
    {
        // Every template is filled with the same two tokens, x as 1 and yy as 22. Anything else in
        // braces must come through unchanged, since a style sheet uses braces for its rules too.
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("filled");
        QTest::newRow("known and unknown")
            << QStringLiteral("a {x} {unknown} {x}") << QStringLiteral("a 1 {unknown} 1");
        QTest::newRow("side by side") << QStringLiteral("{x}{x}") << QStringLiteral("11");
        QTest::newRow("a rule's own braces")
            << QStringLiteral("A { color: {x}; }") << QStringLiteral("A { color: 1; }");
        // The outer brace is followed by another brace, not by a name, so only the inner {x} is
        // replaced.
        QTest::newRow("inside braces") << QStringLiteral("{{x}}") << QStringLiteral("{1}");
        // Empty braces, a digit, a hyphen and a missing closing brace each keep the text from
        // being a token.
        QTest::newRow("not letters")
            << QStringLiteral("{} {x1} {x-y} {x") << QStringLiteral("{} {x1} {x-y} {x");
        QTest::newRow("at the ends") << QStringLiteral("{x}mid{yy}") << QStringLiteral("1mid22");
        QTest::newRow("no token") << QStringLiteral("plain") << QStringLiteral("plain");
    }

    void fillReplacesOnlyKnownTokens()
    {
        QFETCH(QString, templ);
        QFETCH(QString, filled);
        QCOMPARE(ThemeStyleSheet::fill(templ, {{QStringLiteral("x"), QStringLiteral("1")},
                                               {QStringLiteral("yy"), QStringLiteral("22")}}),
                 filled);
    }

    void interIsEmbeddedAndApplied()
    {
        // Whether the host has Inter or not, every face the theme uses is there.
        QVERIFY(ThemeFonts::install());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Inter")));
        const QStringList styles = QFontDatabase::styles(QStringLiteral("Inter"));
        for (const char *style : {"Regular", "Medium", "Bold"})
            QVERIFY2(styles.contains(QLatin1String(style)), style);
        applyTheme(tavrinDarkTheme(Theme::defaultAccent()));
        QVERIFY(Theme::current().isDark());
        // QFontInfo tells which family is really used, while QFont would only repeat the one asked
        // for.
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Inter"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), argb(0xFF12121F));
        // The theme belongs to the whole application, so the light one is put back for the tests
        // that follow.
        applyTheme(tavrinLightTheme(Theme::defaultAccent()));
    }

    void wideLayoutBoundaries_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        // Wide needs both a width of at least 720 and a height of at least 600. The rows sit on
        // both sides of each limit: 719 is too narrow and 599 too low, however large the other
        // side is.
        QTest::newRow("719 wide is narrow") << QSize(719, 900) << false;
        QTest::newRow("720 by 600 is wide") << QSize(720, 600) << true;
        QTest::newRow("1200 by 599 is narrow") << QSize(1200, 599) << false;
        QTest::newRow("1280 by 800 is wide") << QSize(1280, 800) << true;
        QTest::newRow("1000 by 580 is narrow") << QSize(1000, 580) << false;
        QTest::newRow("700 by 900 is narrow") << QSize(700, 900) << false;
    }
    void wideLayoutBoundaries()
    {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        QCOMPARE(isWideLayout(size), wide);
        QWidget window;
        window.resize(size);
        QWidget child(&window);
        // The child is never resized to fill the window, so the answer has to come from the
        // window's size and not from its own.
        QCOMPARE(isWideLayout(&child), wide);
    }
};

// QTEST_MAIN supplies the main() with the application object the fonts, palettes and widgets need.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstTheme)
#include "tst_theme.moc"
