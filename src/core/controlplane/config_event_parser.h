#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

// Splits a server-sent event body into lines as its bytes arrive and keeps the event names.
// Lines end with LF, CRLF or a lone CR, also when the CR and LF arrive in different chunks.
// Malformed UTF-8, and a line longer than maxLineBytes, raise RecordFormatError.
class ConfigEventParser final
{
public:
    // A stream that never ends its line would otherwise grow the buffer without limit.
    static constexpr qsizetype maxLineBytes = 1024 * 1024;

    // The event names completed by `chunk`.
    QStringList feed(QByteArrayView chunk);
    // The body ended: the name on an unterminated last line, if any.
    QStringList finish();

    // The event name of one line, or a null string for any other line.
    static QString eventName(const QByteArray &line);

private:
    void takeLine(QStringList &names);

    QByteArray m_line;
    bool m_afterCr = false;
};
