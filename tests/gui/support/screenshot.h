#pragma once

#include "theme/color_scheme.h"

#include <QList>
#include <QMetaType>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QImage;
class QWidget;

// One look a screenshot is taken in.
struct ScreenshotVariant
{
    ThemeBrightness theme = ThemeBrightness::light;
    QString language = QStringLiteral("en");
    bool wide = false;

    // "<theme>-<language>[-wide]"
    QString suffix() const;
    // Applies the theme (default accent) and the language (catalogue, layout direction).
    void apply() const;
    // The window size of the variant: 400 × 760 narrow, 1200 × 800 wide.
    QSize size() const;
};

// Renders widgets offscreen into build/screenshots/<screen>-<theme>-<language>[-wide].png for
// reviewers to look at. Tests assert the widget tree (see the helpers below), never pixels.
class Screenshots final
{
public:
    // light/dark × en/fa, each also wide when `withWide`.
    static QList<ScreenshotVariant> variants(bool withWide = true);
    static QString outputDir();

    // Shows `widget` as a window of `size` (the variant's when empty), lets layouts and
    // animations settle, writes the PNG and returns its path ("" when it could not be written).
    static QString capture(QWidget &widget, const QString &screen, const ScreenshotVariant &variant,
                           QSize size = {});
    // Writes what `widget` shows now, as it is (for dialogs and windows already shown).
    static QString grab(QWidget &widget, const QString &screen, const ScreenshotVariant &variant);

    // Writes `image` as build/screenshots/<screen>-<suffix>.png; its path, or "" when it failed.
    static QString save(const QImage &image, const QString &screen, const QString &suffix);
    // How many pixels of two pictures differ; -1 when their sizes do.
    static qsizetype differingPixels(const QImage &a, const QImage &b);
    // The smallest rectangle holding every pixel that differs (empty when none does).
    static QRect differingArea(const QImage &a, const QImage &b);

    // Runs the event loop for `ms`, so that animations started by showing reach their end.
    static void settle(int ms = 0);

    // The texts of every visible label and button below `root`, in tree order.
    static QStringList visibleTexts(const QWidget *root);
    // Names of visible single-line labels and buttons whose text does not fit their width.
    static QStringList clippedTexts(const QWidget *root);
};
Q_DECLARE_METATYPE(ScreenshotVariant)
