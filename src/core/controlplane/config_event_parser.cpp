/*
 * Turns the raw chunks of an event body into event names. feed() collects bytes in m_line until a
 * line end, takeLine() empties that buffer and asks eventName() for a name, and finish() flushes
 * what is left. One parser serves one body, since m_line and m_afterCr carry over between calls.
 */
#include "controlplane/config_event_parser.h"

#include "util/record_format_error.h"

#include <QStringDecoder>

QStringList ConfigEventParser::feed(QByteArrayView chunk)
{
    QStringList names;
    for (const char c : chunk) {
        // The CR already ended this line; without the skip, CRLF would count as two line ends.
        if (m_afterCr) {
            m_afterCr = false;
            if (c == '\n')
                continue;
        }
        if (c == '\r') {
            m_afterCr = true;
            takeLine(names);
        } else if (c == '\n') {
            takeLine(names);
        } else {
            if (m_line.size() >= maxLineBytes)
                throw RecordFormatError(QStringLiteral("event stream: line too long"));
            m_line.append(c);
        }
    }
    return names;
}

QStringList ConfigEventParser::finish()
{
    QStringList names;
    if (!m_line.isEmpty())
        takeLine(names);
    return names;
}

void ConfigEventParser::takeLine(QStringList &names)
{
    const QByteArray line = std::exchange(m_line, QByteArray());
    const QString name = eventName(line);
    if (!name.isNull())
        names.append(name);
}

QString ConfigEventParser::eventName(const QByteArray &line)
{
    // Line ends are plain ASCII bytes, so each line decodes on its own.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(line);
    if (decoder.hasError())
        throw RecordFormatError(QStringLiteral("event stream: malformed UTF-8"));
    if (!text.startsWith(u"event:"))
        return QString();
    const QString name = text.mid(6).trimmed();
    // An "event:" line without a name must stay distinct from other lines, which give null.
    return name.isNull() ? QStringLiteral("") : name;
}
