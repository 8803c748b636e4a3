#include "account/credentials_file.h"

#include "platform/user_folders.h"
#include "util/async.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

QString CredentialsFile::fileName(const QString &accountNumber)
{
    static const QRegularExpression disallowed(QStringLiteral("[^A-Za-z0-9-]"));
    QString number = accountNumber;
    number.remove(disallowed);
    return QStringLiteral("tavrin-account-") + number + QStringLiteral(".txt");
}

QString CredentialsFile::chooseFolder(const UserFolders &folders)
{
    try {
        const std::optional<QString> downloads = folders.downloads();
        if (downloads && QFileInfo(*downloads).isDir())
            return *downloads;
    } catch (...) {
        // A failed question counts as no Downloads folder.
    }
    const std::optional<QString> documents = folders.documents();
    if (!documents || documents->isEmpty())
        throw std::runtime_error("no Documents folder");
    if (!QDir().mkpath(*documents))
        throw std::runtime_error(QStringLiteral("cannot create %1").arg(*documents).toStdString());
    return *documents;
}

CredentialsFile::Outcome CredentialsFile::save(const UserFolders &folders,
                                               const QString &accountNumber, const QString &text)
{
    try {
        const QString path = chooseFolder(folders) + u'/' + fileName(accountNumber);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {std::nullopt, file.errorString()};
        // The passphrase is the only key to the account: for the user's eyes only. Set on the
        // file before anything is written to it, and kept when it replaces an earlier one.
        if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return {std::nullopt, file.errorString()};
        const QByteArray bytes = text.toUtf8();
        if (file.write(bytes) != bytes.size() || !file.commit())
            return {std::nullopt, file.errorString()};
        return {path, {}};
    } catch (...) {
        return {std::nullopt, describeException(std::current_exception())};
    }
}
