#include "theme/theme_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QResource>
#include <QTimer>

#include <chrono>
#include <functional>
#include <tuple>

namespace {
// Apart, so that a face opening does not land on a turn that has work of its own to do.
constexpr std::chrono::milliseconds kWarmGap{25};

// A script the product shows outside Inter: a word of it and the host family that draws it.
struct FallbackScript
{
    QString sample;
    QString family;
};

QList<FallbackScript> fallbackScripts()
{
    return {{QStringLiteral("\u0641\u0627\u0631\u0633\u06CC"), QStringLiteral("Noto Sans Arabic")},
            {QStringLiteral("\u4E2D\u6587"), QStringLiteral("Noto Sans CJK SC")}};
}

using WarmStep = std::function<void()>;

void warmFrom(const QList<WarmStep> &steps, qsizetype index, const ThemeFonts::Later &later)
{
    if (!qApp || index >= steps.size())
        return;
    QTimer::singleShot(kWarmGap, qApp, [steps, index, later] {
        // The gap's timer may fall due with other work (a screen's staged turn) and run in the
        // same pass of the loop; the step waits for a turn of its own.
        later([steps, index, later] {
            steps[index]();
            warmFrom(steps, index + 1, later);
        });
    });
}
} // namespace

bool ThemeFonts::install()
{
    static const bool installed = [] {
        // A face the host already has is the one Qt draws with, so registering ours as well would
        // only cost start-up time and memory.
        const QStringList hostStyles = QFontDatabase::styles(QStringLiteral("Inter"));
        bool all = true;
        const QDir fonts(QStringLiteral(":/fonts"));
        for (const QString &file : fonts.entryList({QStringLiteral("*.otf")}, QDir::Files)) {
            const QString style = QFileInfo(file).completeBaseName().section(u'-', 1);
            if (hostStyles.contains(style, Qt::CaseInsensitive))
                continue;
            // The faces are stored uncompressed in the executable: registered in place, they are
            // read from its mapped pages instead of being copied to the heap for each use.
            const QResource face(fonts.filePath(file));
            const QByteArray data =
                face.compressionAlgorithm() == QResource::NoCompression
                    ? QByteArray::fromRawData(reinterpret_cast<const char *>(face.data()),
                                              face.size())
                    : face.uncompressedData();
            all &= QFontDatabase::addApplicationFontFromData(data) >= 0;
        }
        return all;
    }();
    return installed;
}

void ThemeFonts::warmFallbacks(const QList<QFont> &fonts, const Later &later)
{
    static bool warmed = false;
    if (warmed)
        return;
    warmed = true;
    // Each size and weight has faces of its own: one font of each.
    QList<QFont> distinct;
    for (const QFont &font : fonts) {
        if (!distinct.contains(font))
            distinct.append(font);
    }
    // A face is opened once for every size, by the first font of its weight, on a turn before
    // the one that shapes the word: opening a Chinese face and shaping with it make one long turn.
    QList<WarmStep> steps;
    QList<std::tuple<QString, int, QFont::Style>> opened;
    for (const QFont &font : std::as_const(distinct)) {
        for (const FallbackScript &script : fallbackScripts()) {
            const std::tuple face{script.family, font.weight(), font.style()};
            if (!opened.contains(face)) {
                opened.append(face);
                QFont alone = font;
                alone.setFamilies({script.family});
                // The face alone, without the fallbacks of a merging font.
                alone.setStyleStrategy(QFont::NoFontMerging);
                steps.append([alone] { (void)QFontMetrics(alone).height(); });
            }
            steps.append(
                [font, sample = script.sample] { (void)QFontMetrics(font).boundingRect(sample); });
        }
    }
    warmFrom(steps, 0, later);
}

QStringList ThemeFonts::uiFamilies()
{
    return {QStringLiteral("Inter"), QStringLiteral("Noto Sans Arabic"),
            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans")};
}

QStringList ThemeFonts::monospaceFamilies()
{
    return {QStringLiteral("monospace"), QStringLiteral("DejaVu Sans Mono"),
            QStringLiteral("Noto Sans Mono"), QStringLiteral("Noto Sans Arabic"),
            QStringLiteral("Noto Sans CJK SC")};
}
