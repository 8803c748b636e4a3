#include "theme/theme_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QResource>

bool ThemeFonts::install()
{
    static const bool installed = [] {
        bool any = false;
        const QDir fonts(QStringLiteral(":/fonts"));
        for (const QString &file : fonts.entryList({QStringLiteral("*.otf")}, QDir::Files)) {
            // The faces are stored uncompressed in the executable: registered in place, they are
            // read from its mapped pages instead of being copied to the heap for each use.
            const QResource face(fonts.filePath(file));
            const QByteArray data =
                face.compressionAlgorithm() == QResource::NoCompression
                    ? QByteArray::fromRawData(reinterpret_cast<const char *>(face.data()),
                                              face.size())
                    : face.uncompressedData();
            any |= QFontDatabase::addApplicationFontFromData(data) >= 0;
        }
        return any;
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
