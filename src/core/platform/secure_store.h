#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The outcome of a secure-store read: the secret (nothing when absent), or why it failed.
struct SecretRead
{
    std::optional<QString> value;
    std::optional<QString> error;

    bool ok() const { return !error.has_value(); }
};

// The secure credential store for small secrets, encrypted for the current user. Writes and
// removals give nothing on success and the failure's text otherwise.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<SecretRead> read(QString key) = 0;
    virtual QCoro::Task<std::optional<QString>> write(QString key, QString value) = 0;
    // Removing an absent key succeeds.
    virtual QCoro::Task<std::optional<QString>> remove(QString key) = 0;
};
