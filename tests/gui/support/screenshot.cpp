/*
 * Puts widgets into a chosen theme, language and size, lets their layouts and animations run, and
 * writes what they draw as PNG files. It also reads texts out of a widget tree and compares
 * pictures pixel by pixel. A variant has to be applied before the widget is captured, because
 * capture() takes only the size and the file name from it. capture() resizes, shows, settles and
 * then hands over to grab(), which also works alone on a window already shown. The text helpers
 * measure the current geometry, so they belong after the layouts have run.
 */
#include "support/screenshot.h"

#include "app/apply_language.h"
#include "theme/apply_theme.h"
#include "theme/tavrin_theme.h"
#include "widgets/staged_build.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTest>
#include <QWidget>

QString ScreenshotVariant::suffix() const
{
    QString s = theme == ThemeBrightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
    s += u'-' + language;
    if (wide)
        s += QStringLiteral("-wide");
    return s;
}

// Nothing here remembers or undoes the previous look, so it stays for whatever runs next until
// another variant is applied.
void ScreenshotVariant::apply() const
{
    applyTheme(theme == ThemeBrightness::dark ? tavrinDarkTheme(Theme::defaultAccent())
                                              : tavrinLightTheme(Theme::defaultAccent()));
    applyLanguage(language);
}

QSize ScreenshotVariant::size() const
{
    return wide ? QSize(1200, 800) : QSize(400, 760);
}

QList<ScreenshotVariant> Screenshots::variants(bool withWide)
{
    QList<ScreenshotVariant> out;
    // Narrow comes before wide within each language: light-en, light-en-wide, light-fa and so on,
    // 8 entries in all, or 4 without the wide ones.
    for (ThemeBrightness theme : {ThemeBrightness::light, ThemeBrightness::dark}) {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("fa")}) {
            out.append({theme, language, false});
            if (withWide)
                out.append({theme, language, true});
        }
    }
    return out;
}

QString Screenshots::outputDir()
{
    // The screenshots go beside the build's bin folder (named by CTest, else the test's own).
    QString bin = qEnvironmentVariable("TAVRIN_TEST_BIN_DIR");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath();
    // cleanPath() resolves the ".." in the text alone, so /b/bin becomes /b/screenshots. mkpath()
    // also succeeds when the folder exists; a folder that could not be made shows later as an
    // empty path from grab() or save().
    const QString dir = QDir::cleanPath(bin + QStringLiteral("/../screenshots"));
    QDir().mkpath(dir);
    return dir;
}

void Screenshots::settle(int ms)
{
    // A slow machine may spend the whole wait in one pass, while a layout often needs a few
    // (a resize queues a zero timer that lays out again), so a few passes are always made.
    constexpr int minimumPasses = 5;
    QElapsedTimer timer;
    timer.start();
    int passes = 0;
    // Both conditions must be met to stop: settle(0) makes five passes without waiting, while
    // settle(50) goes on until 50 ms are over, in waits of at most 10 ms.
    do {
        // A screen built over several turns is whole before it is looked at.
        for (QWidget *top : QApplication::topLevelWidgets())
            StagedBuild::finishAll(top);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (ms > 0)
            QTest::qWait(qMin(10, ms));
        ++passes;
    } while (timer.elapsed() < ms || passes < minimumPasses);
    // The last pass may itself have posted layout requests; delivering them here keeps the
    // geometry up to date for the caller.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QString Screenshots::grab(QWidget &widget, const QString &screen, const ScreenshotVariant &variant)
{
    const QString path =
        outputDir() + u'/' + screen + u'-' + variant.suffix() + QStringLiteral(".png");
    // The widget paints itself and its children into the pixmap, so other windows lying over it do
    // not get into the picture.
    const QPixmap pixmap = widget.grab();
    return pixmap.save(path) ? path : QString();
}

QString Screenshots::capture(QWidget &widget, const QString &screen,
                             const ScreenshotVariant &variant, QSize size)
{
    // A default QSize is -1 × -1 and so not valid, which is how a call without a size gets the
    // variant's. Resizing before show() lets the first layout run at the final size.
    widget.resize(size.isValid() ? size : variant.size());
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        return {};
    settle(50);
    return grab(widget, screen, variant);
}

QStringList Screenshots::visibleTexts(const QWidget *root)
{
    QStringList out;
    for (const QWidget *w : root->findChildren<const QWidget *>()) {
        // Visibility is judged relative to root, so the texts count even while root itself is not
        // shown, but not those below a hidden page.
        if (!w->isVisibleTo(root))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(w); label && !label->text().isEmpty())
            out.append(label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w);
                 button && !button->text().isEmpty())
            out.append(button->text());
    }
    return out;
}

namespace {
// How far a word-wrapped label's glyphs reach past its own edges, in pixels: a line can fit its
// width by its advances while a glyph at its end (the tail of a Persian letter, say) draws
// further out.
int inkOutsideLabel(const QLabel *label)
{
    const QRect box = label->contentsRect();
    constexpr int room = 32;
    // The picture has 32 spare pixels on each side, so label column 0 is picture column 32. Ink
    // further out than that is cut off, which limits the result to 32.
    QImage ink(label->size() + QSize(2 * room, 0), QImage::Format_ARGB32);
    ink.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read below.
        QPainter painter(&ink);
        painter.setFont(label->font());
        painter.setPen(Qt::black);
        // The direction comes from the text, not from the widget, and visualAlignment() turns
        // leading and trailing into left and right by it.
        const Qt::LayoutDirection direction =
            label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        painter.setLayoutDirection(direction);
        label->style()->drawItemText(&painter, box.translated(room, 0),
                                     int(QStyle::visualAlignment(direction, label->alignment())) |
                                         Qt::TextWordWrap,
                                     label->palette(), true, label->text(), QPalette::WindowText);
    }
    int outside = 0;
    for (int y = 0; y < ink.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(ink.constScanLine(y));
        for (int x = 0; x < ink.width(); ++x) {
            // The faint edge of a smoothed glyph is no lost ink.
            if (qAlpha(row[x]) < 128)
                continue;
            // For a label 100 wide, ink at column 30 is 2 px out on the left, and ink at column
            // 132 is 132 - 32 - 100 + 1 = 1 px out on the right.
            if (x < room)
                outside = std::max(outside, room - x);
            else if (x >= room + label->width())
                outside = std::max(outside, x - room - label->width() + 1);
        }
    }
    return outside;
}
} // namespace

QStringList Screenshots::clippedTexts(const QWidget *root)
{
    QStringList out;
    for (const QWidget *w : root->findChildren<const QWidget *>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0)
            continue;
        const auto *label = qobject_cast<const QLabel *>(w);
        const auto *button = qobject_cast<const QAbstractButton *>(w);
        // One pixel of slack absorbs rounding: with 100 px of room an advance of 101 passes and
        // 102 is reported. Rich text is left out because its markup would be measured too, and so
        // are labels whose "elide" property is true.
        if (label && !label->wordWrap() && !label->text().isEmpty() &&
            label->textFormat() != Qt::RichText &&
            label->fontMetrics().horizontalAdvance(label->text()) >
                label->contentsRect().width() + 1 &&
            label->property("elide").toBool() == false)
            out.append(w->objectName() + QStringLiteral(": ") + label->text());
        else if (label && label->wordWrap() && !label->text().isEmpty() &&
                 label->textFormat() != Qt::RichText && inkOutsideLabel(label) > 0)
            out.append(w->objectName() +
                       QStringLiteral(" (wrapped, %1 px out): ").arg(inkOutsideLabel(label)) +
                       label->text());
        else if (button && !button->text().isEmpty() &&
                 button->width() < button->sizeHint().width())
            out.append(w->objectName() + QStringLiteral(": ") + button->text());
    }
    return out;
}

QString Screenshots::save(const QImage &image, const QString &screen, const QString &suffix)
{
    const QString path = outputDir() + u'/' + screen + u'-' + suffix + QStringLiteral(".png");
    return image.save(path) ? path : QString();
}

qsizetype Screenshots::differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    // One common format makes each pixel a QRgb, so pictures stored differently can still be
    // equal.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    qsizetype differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x)
            differing += l[x] != r[x] ? 1 : 0;
    }
    return differing;
}

QRect Screenshots::differingArea(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QRect(QPoint(), a.size().expandedTo(b.size()));
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    // Uniting a null rectangle with a pixel gives just that pixel, so no first case is needed.
    // Pixels (2, 3) and (5, 4) end as a 4 × 2 area at (2, 3).
    QRect area;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x)
            if (l[x] != r[x])
                area |= QRect(x, y, 1, 1);
    }
    return area;
}
