#include "app/appearance_frame.h"

#include "app/apply_language.h"
#include "appearance/locale_provider.h"
#include "appearance/theme_provider.h"
#include "theme/apply_theme.h"
#include "theme/tavrin_theme.h"

#include <QGuiApplication>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

AppearanceFrame::AppearanceFrame(ThemeProvider &theme, LocaleProvider &locale, Factory content,
                                 QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_locale(locale)
    , m_factory(std::move(content))
    , m_accent(Theme::defaultAccent())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&theme, &ThemeProvider::changed, this, &AppearanceFrame::scheduleRebuild);
    connect(&locale, &LocaleProvider::changed, this, &AppearanceFrame::scheduleRebuild);
    rebuild();
}

ThemeBrightness AppearanceFrame::brightnessFor(const ThemeProvider &theme)
{
    return theme.effectiveMode() == ThemeMode::dark ? ThemeBrightness::dark
                                                    : ThemeBrightness::light;
}

void AppearanceFrame::setAccent(const QColor &accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    scheduleRebuild();
}

void AppearanceFrame::scheduleRebuild()
{
    // Several notifications in one turn of the event loop give one rebuild.
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, &AppearanceFrame::rebuild);
}

void AppearanceFrame::rebuild()
{
    m_pending = false;
    const bool dark = brightnessFor(m_theme) == ThemeBrightness::dark;
    // The screens that draw text install the fonts (the gate does, before its first such screen):
    // the first frame, the gate's progress indicator, draws none.
    applyThemeLook(dark ? tavrinDarkTheme(m_accent) : tavrinLightTheme(m_accent));
    applyLanguage(LocaleProvider::resolveSupported(m_locale.locale(), QLocale::system().name()));
    setLayoutDirection(QGuiApplication::layoutDirection());
    if (m_content)
        m_content->deleteLater();
    m_content = m_factory ? m_factory() : nullptr;
    if (m_content)
        layout()->addWidget(m_content);
    ++m_builds;
    emit rebuilt();
}
