/*
 * Keeps secrets as generic credentials in the Windows Credential Manager. Read, Write and Remove
 * build the same target name from service and key, so an entry written by one is found by the
 * others. Write stores the text as raw UTF-16 bytes, which Read turns back into a string.
 */
#include "login/SecretStore.h"

#include <windows.h>
// windows.h first: wincred.h needs its types.
#include <wincred.h>

namespace keld {

namespace {

// Generic credentials of the signed-in user, named "<service>/<key>", kept on this machine only.
class CredentialManagerStore final : public ISecretStore
{
public:
    explicit CredentialManagerStore(QString service) : m_service(std::move(service)) {}

    SecretStatus Read(const QString& key, QString& value) override
    {
        // Cleared first, so the value is empty on each path that does not return Ok.
        value.clear();
        PCREDENTIALW credential = nullptr;
        // On success Windows allocates the credential, which must go back through CredFree.
        if (!CredReadW(target(key).c_str(), CRED_TYPE_GENERIC, 0, &credential))
            return GetLastError() == ERROR_NOT_FOUND ? SecretStatus::NotFound : SecretStatus::Unavailable;
        // Written by Write below: UTF-16 without a terminator.
        const DWORD size = credential->CredentialBlobSize;
        // Whole characters only: 6 bytes give 3 characters, while 5 bytes cannot come from Write
        // and are reported as Unavailable with an empty value.
        if (size % sizeof(char16_t) == 0)
            value = QString::fromUtf16(reinterpret_cast<const char16_t*>(credential->CredentialBlob),
                                       static_cast<qsizetype>(size / sizeof(char16_t)));
        // Wipes the system's buffer before it is released; the caller's string is then the copy
        // that remains.
        SecureZeroMemory(credential->CredentialBlob, size);
        CredFree(credential);
        return size % sizeof(char16_t) == 0 ? SecretStatus::Ok : SecretStatus::Unavailable;
    }

    SecretStatus Write(const QString& key, const QString& value) override
    {
        // Kept in a variable because TargetName points into it until CredWriteW has returned.
        const std::wstring name = target(key);
        CREDENTIALW credential = {};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = const_cast<LPWSTR>(name.c_str());
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        std::wstring blob = value.toStdWString(); // UTF-16: wchar_t has 16 bits on Windows
        // The size is in bytes, not characters: "abcd" takes 8.
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
        credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
        const bool written = CredWriteW(&credential, 0);
        SecureZeroMemory(blob.data(), blob.size() * sizeof(wchar_t));
        return written ? SecretStatus::Ok : SecretStatus::Unavailable;
    }

    SecretStatus Remove(const QString& key) override
    {
        // The error code is looked at only when the deletion failed.
        if (CredDeleteW(target(key).c_str(), CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND)
            return SecretStatus::Ok;
        return SecretStatus::Unavailable;
    }

private:
    // Service "CKELDApp" and key "A/USER_PW" give "CKELDApp/A/USER_PW".
    std::wstring target(const QString& key) const { return (m_service + u'/' + key).toStdWString(); }

    QString m_service;
};

} // namespace

std::unique_ptr<ISecretStore> PlatformSecretStore(const QString& service)
{
    return std::make_unique<CredentialManagerStore>(service);
}

} // namespace keld
