#include "theme/theme_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QResource>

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
