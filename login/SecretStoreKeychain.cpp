/*
 * Keeps secrets through QtKeychain, whose jobs report back by signal, behind an interface that
 * answers at once. Each operation sets up a job for the service and key and passes it to run,
 * which waits for the end and translates the job's error into a SecretStatus.
 */
#include "login/SecretStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace keld {

namespace {

SecretStatus run(QKeychain::Job& job)
{
    // The jobs live on the callers' stacks, so they must not delete themselves when finished.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    bool done = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    job.start();
    // A job may finish inside start(). Its quit() would then come before exec() and be lost, and
    // the loop would wait for ever, so it is entered only while the job is still open.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    switch (job.error()) {
    case QKeychain::NoError:
        return SecretStatus::Ok;
    case QKeychain::EntryNotFound:
        return SecretStatus::NotFound;
    // Refused access, a missing backend and other errors look alike to the callers.
    default:
        return SecretStatus::Unavailable;
    }
}

class KeychainStore final : public ISecretStore
{
public:
    explicit KeychainStore(QString service) : m_service(std::move(service)) {}

    SecretStatus Read(const QString& key, QString& value) override
    {
        QKeychain::ReadPasswordJob job(m_service);
        job.setKey(key);
        const SecretStatus status = run(job);
        // Emptied on failure, so the caller keeps no earlier content by mistake.
        value = status == SecretStatus::Ok ? job.textData() : QString();
        return status;
    }

    SecretStatus Write(const QString& key, const QString& value) override
    {
        QKeychain::WritePasswordJob job(m_service);
        job.setKey(key);
        job.setTextData(value);
        return run(job);
    }

    SecretStatus Remove(const QString& key) override
    {
        QKeychain::DeletePasswordJob job(m_service);
        job.setKey(key);
        const SecretStatus status = run(job);
        return status == SecretStatus::NotFound ? SecretStatus::Ok : status;
    }

private:
    QString m_service;
};

} // namespace

std::unique_ptr<ISecretStore> PlatformSecretStore(const QString& service)
{
    return std::make_unique<KeychainStore>(service);
}

} // namespace keld
