/*
 * Finds, reads, trims and empties the log file without touching any widget. The path from
 * resolveLogPath() is kept by the caller and handed back to readLog() and clearLog(), which are
 * static and share no state, so they can run on a worker. Read failures come back as text to show,
 * not as exceptions.
 */
#include "screens/logs/log_screen_state.h"

#include "platform/app_data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

std::optional<QString> LogScreenState::resolveLogPath()
{
    // The same file the support form attaches.
    const auto file = AppDataFolder::coreLogFile();
    if (!file)
        return std::nullopt;
    return QDir::toNativeSeparators(*file);
}

QString LogScreenState::readLog(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Error reading logs: ") + file.errorString();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Error reading logs: ") + file.errorString();
    // Strict decoding: one malformed sequence anywhere in the file, even in lines that would be
    // cut, replaces the whole text by the error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QStringLiteral("Error reading logs: invalid UTF-8 data in ") + path;

    // Splits by hand to treat all three line endings alike: "a\r\nb\rc" gives a, b and c.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        // Skips the second half of a "\r\n" pair, which would otherwise add an empty line.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Keeps a last line without an ending. A final newline adds no empty line, so "a\n" is one
    // line.
    if (start < text.size())
        lines.append(text.mid(start));
    // With 250 lines, mid(50) drops the oldest 50.
    if (lines.size() > maxLines)
        lines = lines.mid(lines.size() - maxLines);
    return lines.join(u'\n');
}

bool LogScreenState::clearLog(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return true;
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QString LogScreenState::emptyBody() const
{
    if (!logPath)
        return QStringLiteral("No log file found");
    return QStringLiteral("No log file found at:\n") + *logPath;
}
