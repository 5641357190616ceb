#pragma once
// Secrets kept by the platform's credential store: Credential Manager on Windows, the Secret
// Service on Linux, the keychain on macOS. Nothing ever falls back to a plain file.
#include <QString>
#include <memory>

namespace keld {

enum class SecretStatus
{
    Ok,
    NotFound,    // the store answered: there is no such entry
    Unavailable, // no store answered, or it refused
};

class ISecretStore
{
public:
    virtual ~ISecretStore() = default;
    virtual SecretStatus Read(const QString& key, QString& value) = 0;
    virtual SecretStatus Write(const QString& key, const QString& value) = 0;
    // Removing an entry that does not exist is Ok.
    virtual SecretStatus Remove(const QString& key) = 0;
};

// The platform's store; entries are filed under `service`. Each call blocks until the store
// answers (user input is held back meanwhile).
std::unique_ptr<ISecretStore> PlatformSecretStore(const QString& service);

} // namespace keld
