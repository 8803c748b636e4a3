/*
 * Runs each store operation as one QtKeychain job: set it up, start it, suspend until it signals
 * the end, then turn its error code into the result.
 */
#include "platform/keychain_secure_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

KeychainSecureStore::KeychainSecureStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<SecretRead> KeychainSecureStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service); // deletes itself after finished
    job->setKey(key);
    job->start();
    // The job's self-deletion is deferred to the event loop, so it can still be read right after
    // this resumes; another co_await before the last read could leave the pointer dangling.
    co_await qCoro(job, &QKeychain::Job::finished);
    // An absent entry is reported without error text, which keeps it apart from a store that
    // failed.
    if (job->error() == QKeychain::EntryNotFound)
        co_return SecretRead{};
    if (job->error() != QKeychain::NoError)
        co_return SecretRead{std::nullopt, job->errorString()};
    co_return SecretRead{job->textData(), std::nullopt};
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        co_return job->errorString();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // Removing an entry that does not exist counts as success, so a repeated remove is harmless.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return job->errorString();
    co_return std::nullopt;
}
