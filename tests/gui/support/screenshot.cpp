#include "support/screenshot.h"

#include "app/apply_language.h"
#include "theme/apply_theme.h"
#include "theme/tavrin_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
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
    const QString dir = QDir::cleanPath(bin + QStringLiteral("/../screenshots"));
    QDir().mkpath(dir);
    return dir;
}

void Screenshots::settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (ms > 0)
            QTest::qWait(qMin(10, ms));
    } while (timer.elapsed() < ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QString Screenshots::grab(QWidget &widget, const QString &screen, const ScreenshotVariant &variant)
{
    const QString path =
        outputDir() + u'/' + screen + u'-' + variant.suffix() + QStringLiteral(".png");
    const QPixmap pixmap = widget.grab();
    return pixmap.save(path) ? path : QString();
}

QString Screenshots::capture(QWidget &widget, const QString &screen,
                             const ScreenshotVariant &variant, QSize size)
{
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

QStringList Screenshots::clippedTexts(const QWidget *root)
{
    QStringList out;
    for (const QWidget *w : root->findChildren<const QWidget *>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0)
            continue;
        const auto *label = qobject_cast<const QLabel *>(w);
        const auto *button = qobject_cast<const QAbstractButton *>(w);
        if (label && !label->wordWrap() && !label->text().isEmpty() &&
            label->textFormat() != Qt::RichText &&
            label->fontMetrics().horizontalAdvance(label->text()) >
                label->contentsRect().width() + 1 &&
            label->property("elide").toBool() == false)
            out.append(w->objectName() + QStringLiteral(": ") + label->text());
        else if (button && !button->text().isEmpty() &&
                 button->width() < button->sizeHint().width())
            out.append(w->objectName() + QStringLiteral(": ") + button->text());
    }
    return out;
}
