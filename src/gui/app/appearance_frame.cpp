#include "app/appearance_frame.h"

#include "app/apply_language.h"
#include "appearance/locale_provider.h"
#include "appearance/motion_preference.h"
#include "appearance/theme_provider.h"
#include "theme/apply_theme.h"
#include "theme/tavrin_theme.h"
#include "theme/theme_fonts.h"
#include "widgets/cross_fade.h"
#include "widgets/kept_picture.h"
#include "widgets/kit_timings.h"
#include "widgets/staged_build.h"
#include "widgets/window_still.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
Theme themeFor(bool dark, const QColor &accent)
{
    return dark ? tavrinDarkTheme(accent) : tavrinLightTheme(accent);
}
} // namespace

AppearanceFrame::AppearanceFrame(ThemeProvider &theme, LocaleProvider &locale,
                                 const Factory &content, MotionPreference *motion, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_locale(locale)
    , m_motion(motion)
    , m_accent(Theme::defaultAccent())
{
    m_applyTimer.setSingleShot(true);
    m_applyTimer.setInterval(0);
    connect(&m_applyTimer, &QTimer::timeout, this, &AppearanceFrame::apply);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&theme, &ThemeProvider::changed, this, &AppearanceFrame::scheduleApply);
    connect(&locale, &LocaleProvider::changed, this, &AppearanceFrame::scheduleApply);
    // The first look before the content is built, so that it starts in it.
    apply();
    m_content = content ? content(this) : nullptr;
    if (m_content)
        layout->addWidget(m_content);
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
    scheduleApply();
}

AppearanceFrame::Look AppearanceFrame::resolved() const
{
    return {brightnessFor(m_theme), m_accent,
            LocaleProvider::resolveSupported(m_locale.locale(), QLocale::system().name())};
}

bool AppearanceFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && watched->isWindowType() &&
        static_cast<QWindow *>(watched)->isExposed()) {
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, &AppearanceFrame::addOtherLook);
    }
    return QWidget::eventFilter(watched, event);
}

void AppearanceFrame::addOtherLook()
{
    // The memory of the window's picture, ready before the first change of look, and the faces
    // of the languages the language picker names: those of its rows first, then of every style
    // that takes the new language.
    KeptPicture::prepare(window());
    const TypeScale &type = Theme::current().type;
    QList<QFont> fonts{type.titleSmall, type.titleLarge};
    // Screens draw the styles in other weights too (a selected tab, a name in bold).
    for (const QFont &style : {type.bodyMedium, type.bodySmall, type.labelMedium, type.bodyLarge,
                               type.labelSmall, type.headlineSmall}) {
        for (const QFont::Weight weight :
             {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
            QFont font = style;
            font.setWeight(weight);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
            fonts.append(font);
        }
    }
    // Each step takes a staged turn, so that none shares a pass of the loop with a screen's stage.
    ThemeFonts::warmFallbacks(
        fonts, [](std::function<void()> step) { StagedBuild::once({std::move(step)}, qApp); });
    if (!m_otherLookDue) {
        completeThemeLook();
        return;
    }
    m_otherLookDue = false;
    // The look not shown now; after a switch that is the first one, which the sheet already has.
    const bool dark = m_look.brightness == ThemeBrightness::dark;
    addThemeLook(themeFor(!dark, m_look.accent));
}

void AppearanceFrame::scheduleApply()
{
    // Several notifications in one turn of the event loop apply once; after what is due already
    // (the paint of a closing picker), on a turn of its own.
    if (m_pending)
        return;
    m_pending = true;
    m_applyTimer.start();
}

void AppearanceFrame::apply()
{
    m_pending = false;
    const Look next = resolved();
    const bool newTheme =
        !m_applied || next.brightness != m_look.brightness || next.accent != m_look.accent;
    const bool newLanguage = !m_applied || next.language != m_look.language;
    if (!newTheme && !newLanguage)
        return;
    if (newTheme) {
        // The picture of the old look covers the window while the shown widgets take the new
        // one over several turns, and fades out once they all have it.
        QPointer<CrossFade> fade;
        if (m_applied && !(m_motion && m_motion->reduceMotion()) &&
            KitTimings::current().themeChange.count() > 0)
            fade = CrossFade::cover(window());
        // The screens that draw text install the fonts (the gate does, before its first such
        // screen): the first frame, the gate's progress indicator, draws none.
        const bool dark = next.brightness == ThemeBrightness::dark;
        // Both looks of the accent in the one sheet, so a later switch of brightness restyles
        // only the screens shown. The first frame (the gate's progress indicator) is drawn from
        // the palette alone: the sheet joins, with both looks, once that frame is on screen, or
        // when the content first builds a screen that the sheet styles (completeThemeLook).
        if (!m_applied) {
            m_otherLookDue = true;
            qApp->installEventFilter(this);
            applyThemePalette(themeFor(dark, next.accent));
            // A screen that the sheet styles built before that frame brings the sheet in with
            // both looks, so that adding the other one after the frame restyles nothing.
            prepareThemeLookLater(!dark,
                                  [dark, accent = next.accent] { return themeFor(!dark, accent); });
        } else {
            if (next.accent != m_look.accent) {
                m_otherLookDue = false;
                prepareThemeLook(themeFor(!dark, next.accent));
            }
            if (fade)
                applyThemeLookInSteps(themeFor(dark, next.accent), [fade] {
                    if (fade)
                        fade->fadeOut(KitTimings::current().themeChange);
                });
            else
                applyThemeLook(themeFor(dark, next.accent));
        }
        ++m_themeChanges;
    }
    if (newLanguage) {
        // The window holds its frame in the old language until every widget has its new
        // texts, so the change, told over several turns, lands in one frame. With a new theme
        // the cross-fade covers the window already and ends on its own; the texts are new at once.
        QPointer<WindowStill> still =
            m_applied && !newTheme ? WindowStill::hold(window()) : nullptr;
        if (still)
            applyLanguageInSteps(next.language, [still] {
                if (still)
                    still->release();
            });
        else
            applyLanguage(next.language);
        ++m_languageChanges;
    }
    m_look = next;
    m_applied = true;
    emit lookChanged();
}
