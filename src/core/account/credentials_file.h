#pragma once

#include <QString>

#include <optional>

class UserFolders;

// The text file an anonymous account's number and passphrase are saved to at the user's request:
// "tavrin-account-<number>.txt" in the Downloads folder, else in the Documents folder.
class CredentialsFile final
{
public:
    struct Outcome
    {
        std::optional<QString> path; // the file written
        QString error;               // why nothing was written
    };

    // The file name, with every character of the number outside A–Z, a–z, 0–9 and "-" removed.
    static QString fileName(const QString &accountNumber);
    // The Downloads folder when it exists, else the Documents folder (created when missing).
    // Throws when there is neither.
    static QString chooseFolder(const UserFolders &folders);
    // Writes `text` to the file for `accountNumber`, replacing an earlier one, and flushes it;
    // only its owner may read or write it.
    static Outcome save(const UserFolders &folders, const QString &accountNumber,
                        const QString &text);
};
