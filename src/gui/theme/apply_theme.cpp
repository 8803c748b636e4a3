#include "theme/apply_theme.h"

#include "theme/theme.h"
#include "theme/theme_fonts.h"
#include "theme/theme_restyler.h"

#include <QApplication>
#include <QStyleFactory>

namespace {
// The restyler's name for the theme's brightness.
QString lookOf(const Theme &theme)
{
    return theme.isDark() ? QStringLiteral("dark") : QStringLiteral("light");
}

// applyThemePalette(); with `done`, the widgets shown take the sheet over several turns.
void applyPalette(const Theme &theme, std::function<void()> done)
{
    Theme::setCurrent(theme);
    if (!qApp)
        return;
    // One base style on every host, so the style sheet lands on the same metrics everywhere.
    static const bool styled = [] {
        if (auto *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
        return true;
    }();
    Q_UNUSED(styled)
    // Setting an equal font still repolishes every widget.
    if (QApplication::font() != theme.type.bodyMedium)
        QApplication::setFont(theme.type.bodyMedium);
    QApplication::setPalette(theme.palette);
    // Widgets already styled by an earlier sheet take the new one at once.
    if (qApp->styleSheet().isEmpty()) {
        ThemeRestyler::showLater(lookOf(theme), theme.styleSheet);
        // No sheet restyles the widgets built so far: they take the palette now, not on the
        // next turn, which may already draw them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    } else if (done)
        ThemeRestyler::showInSteps(lookOf(theme), theme.styleSheet, std::move(done));
    else
        ThemeRestyler::show(lookOf(theme), theme.styleSheet);
}
} // namespace

void applyTheme(const Theme &theme)
{
    ThemeFonts::install();
    applyThemeLook(theme);
}

void applyThemePalette(const Theme &theme)
{
    applyPalette(theme, nullptr);
}

void applyThemeLook(const Theme &theme)
{
    applyThemePalette(theme);
    ThemeRestyler::showDue();
}

void applyThemeLookInSteps(const Theme &theme, std::function<void()> done)
{
    // A sheet held back for the first frame joins now, which restyles everything at once.
    if (!qApp || qApp->styleSheet().isEmpty()) {
        applyThemeLook(theme);
        if (done)
            done();
        return;
    }
    applyPalette(theme, std::move(done));
}

void completeThemeLook()
{
    ThemeRestyler::showDue();
}

void prepareThemeLook(const Theme &theme)
{
    ThemeRestyler::prepare(lookOf(theme), theme.styleSheet);
}

void prepareThemeLookLater(bool dark, std::function<Theme()> make)
{
    ThemeRestyler::prepareLater(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                [make = std::move(make)] { return make().styleSheet; });
}

void addThemeLook(const Theme &theme)
{
    prepareThemeLook(theme);
    const Theme &shown = Theme::current();
    ThemeRestyler::show(lookOf(shown), shown.styleSheet);
}
