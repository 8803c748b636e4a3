/*
 * Finds a function in a library beside the executable; the name foo becomes foo.dll on Windows and
 * libfoo.so elsewhere.
 */
#include "platform/loadable_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

QString LoadableModule::pathOf(const QString &name)
{
#ifdef Q_OS_WIN
    const QString file = name + QStringLiteral(".dll");
#else
    const QString file = QStringLiteral("lib") + name + QStringLiteral(".so");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(file);
}

QFunctionPointer LoadableModule::resolve(const QString &name, const char *symbol, QString *error)
{
    // Never unloaded: QLibrary leaves a loaded library in place when it goes.
    QLibrary library(pathOf(name));
    QFunctionPointer function = library.load() ? library.resolve(symbol) : nullptr;
    // A failed load and a missing symbol both arrive here as null; on success the caller's error
    // string stays untouched.
    if (!function && error)
        *error = library.errorString();
    return function;
}
