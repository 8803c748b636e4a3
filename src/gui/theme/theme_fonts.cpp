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

namespace {
// Apart, so that a face opening does not land on a turn that has work of its own to do.
constexpr std::chrono::milliseconds kWarmGap{25};

// A word of each script the product shows outside Inter, for each font in turn, one measured a
// turn.
void warmFrom(const QList<QFont> &fonts, qsizetype index)
{
    static const QStringList samples{QStringLiteral("\u0641\u0627\u0631\u0633\u06CC"),
                                     QStringLiteral("\u4E2D\u6587")};
    if (!qApp || index >= fonts.size() * samples.size())
        return;
    QTimer::singleShot(kWarmGap, qApp, [fonts, index] {
        (void)QFontMetrics(fonts[index / samples.size()])
            .boundingRect(samples[index % samples.size()]);
        warmFrom(fonts, index + 1);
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

void ThemeFonts::warmFallbacks(const QList<QFont> &fonts)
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
    warmFrom(distinct, 0);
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
