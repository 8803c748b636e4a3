#pragma once

#include "theme/color_scheme.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class LocaleProvider;
class MotionPreference;
class ThemeProvider;

// Keeps the screens in the chosen look and language. It applies the theme of the theme holder
// (around the brand's accent) and the language of the language holder, and whenever the look or
// the language resolved from them changes it applies that anew; the screens stay and take it in
// place (QEvent::StyleChange, QEvent::LanguageChange), so pages, dialogs, inputs and selections
// survive. A new theme fades in over a picture of the old one, unless the host asks to reduce
// motion.
class AppearanceFrame final : public QWidget
{
    Q_OBJECT

public:
    // What the frame shows: the theme's brightness and accent, and the language.
    struct Look
    {
        ThemeBrightness brightness = ThemeBrightness::light;
        QColor accent;
        QString language;
        friend bool operator==(const Look &, const Look &) = default;
    };

    // Builds the content inside `parent` (the frame), so that it is styled there once.
    using Factory = std::function<QWidget *(QWidget *parent)>;

    // Applies the first look, then builds the content once (it is kept for the frame's life).
    // Without `motion`, motion is allowed.
    AppearanceFrame(ThemeProvider &theme, LocaleProvider &locale, const Factory &content,
                    MotionPreference *motion = nullptr, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppearanceFrame)

    void setAccent(const QColor &accent);
    QWidget *content() const { return m_content; }
    const Look &look() const { return m_look; }
    // How often a new theme and a new language were applied (the first look counts once each).
    int themeChanges() const { return m_themeChanges; }
    int languageChanges() const { return m_languageChanges; }

    // The brightness shown: the holder's effective mode, and while that is undecided the frame's
    // own default, light.
    static ThemeBrightness brightnessFor(const ThemeProvider &theme);

signals:
    // A new look or language was applied.
    void lookChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Look resolved() const;
    void addOtherLook();
    void scheduleApply();
    void apply();

    ThemeProvider &m_theme;
    LocaleProvider &m_locale;
    QPointer<MotionPreference> m_motion;
    QColor m_accent;
    QPointer<QWidget> m_content;
    Look m_look;
    QTimer m_applyTimer;
    bool m_applied = false;
    bool m_pending = false;
    bool m_otherLookDue = false;
    int m_themeChanges = 0;
    int m_languageChanges = 0;
};
