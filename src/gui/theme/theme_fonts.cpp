#include "theme/theme_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QResource>
#include <QTimer>

namespace {
// A word of each script the product shows outside Inter, each measured on its own turn.
void warmFrom(const QFont &font, int index)
{
    static const QStringList samples{QStringLiteral("\u0641\u0627\u0631\u0633\u06CC"),
                                     QStringLiteral("\u4E2D\u6587")};
    if (!qApp || index >= samples.size())
        return;
    QTimer::singleShot(0, qApp, [font, index] {
        (void)QFontMetrics(font).boundingRect(samples[index]);
        warmFrom(font, index + 1);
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

void ThemeFonts::warmFallbacks(const QFont &font)
{
    static bool warmed = false;
    if (warmed)
        return;
    warmed = true;
    warmFrom(font, 0);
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
