#pragma once

#include "theme/color_scheme.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class LocaleProvider;
class ThemeProvider;

// Keeps the screens in the chosen look and language. It applies the theme of the theme holder
// (around the brand's accent) and the language of the language holder, and whenever either
// changes it builds its content anew, so that every screen comes up in the new colours, texts and
// reading direction (Persian right to left).
class AppearanceFrame final : public QWidget
{
    Q_OBJECT

public:
    using Factory = std::function<QWidget *()>;

    AppearanceFrame(ThemeProvider &theme, LocaleProvider &locale, Factory content,
                    QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppearanceFrame)

    void setAccent(const QColor &accent);
    QWidget *content() const { return m_content; }
    // How many times the content has been built.
    int builds() const { return m_builds; }

    // The brightness shown: the holder's effective mode, and while that is undecided the frame's
    // own default, light.
    static ThemeBrightness brightnessFor(const ThemeProvider &theme);

signals:
    void rebuilt();

private:
    void scheduleRebuild();
    void rebuild();

    ThemeProvider &m_theme;
    LocaleProvider &m_locale;
    Factory m_factory;
    QColor m_accent;
    QPointer<QWidget> m_content;
    bool m_pending = false;
    int m_builds = 0;
};
