#pragma once

#include "platform/secure_store.h"

// The secure store of a real run, over the host's credential store (Windows Credential Manager,
// the Secret Service on Linux). Without a reachable store every call fails cleanly with its text.
class KeychainSecureStore final : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("tavrin"));

    QCoro::Task<SecretRead> read(QString key) override;
    QCoro::Task<std::optional<QString>> write(QString key, QString value) override;
    QCoro::Task<std::optional<QString>> remove(QString key) override;

private:
    QString m_service;
};
