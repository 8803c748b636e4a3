#pragma once

#include <QByteArray>
#include <QString>

// A scripted misbehaviour. Endpoint faults match a request by method ("" or "*" for any) and
// path (the concrete path or the route pattern such as "/v1/me/devices/{id}"; "" or "*" for
// any) and listener (-1 for any); they fire `times` times (-1 for ever).
struct SimFault
{
    enum class Kind
    {
        Close,        // close the connection without an answer
        Reset,        // reset the connection (RST) before the head
        SlowHead,     // hold the whole answer for `delayMs`
        LateAnswer,   // work the answer out at once, send it `delayMs` later (a stale answer)
        Status,       // answer `status` with `body` (5xx, 4xx ...)
        Unauthorized, // answer 401 {"code":"unauthorized"}
        Malformed,    // answer 200 with a body that is not JSON
        WrongTypes,   // answer the real status with every top-level value of the wrong type
        StreamDrop,   // event stream: send the head, then reset after `delayMs`
    };

    Kind kind = Kind::Status;
    QByteArray method;
    QString path;
    int listener = -1;
    int times = -1;
    int delayMs = 0;
    int status = 500;
    QByteArray body;

    static Kind kindFromName(const QString &name, bool *ok = nullptr);
};

// A fault of a whole listener.
enum class SimListenerFault
{
    None,
    Refuse,        // stop listening: connections are refused
    CloseOnAccept, // accept and close at once
    ResetOnAccept, // accept and reset at once
};
