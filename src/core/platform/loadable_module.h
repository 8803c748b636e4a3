#pragma once

#include <QString>
#include <QtGlobal>

// A module of the client's own beside the executable (the camera, the PIN's key derivation, the
// QR codec), loaded the first time it is needed so that what it links stays out of start-up.
// A module once loaded stays for the life of the process: what it made lives in its code.
class LoadableModule final
{
public:
    LoadableModule() = delete;

    // The file of module `name` ("tavrin_camera") beside the executable, as the host names it.
    static QString pathOf(const QString &name);
    // The function `symbol` of module `name`, loading the module if need be; null, with `error`
    // saying why, when the module or the function is missing. Safe on any thread.
    static QFunctionPointer resolve(const QString &name, const char *symbol,
                                    QString *error = nullptr);
};
