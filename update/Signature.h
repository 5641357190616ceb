#pragma once
// Detached minisign signatures (Ed25519), checked with libsodium.
//
// A signature file has four lines: "untrusted comment: …", the signature (base64 of the algorithm
// "Ed" or "ED", the 8-byte key ID and 64 signature bytes), "trusted comment: …", and the global
// signature (base64, 64 bytes) over the signature bytes followed by the trusted comment. "Ed" signs
// the file itself, "ED" its BLAKE2b-512 hash (minisign's default).
//
// The trusted comment of an update file is exactly "kind:K version:V": the decimal kind and version
// of the request that fetches the file (kind:2200 version:0 for the updater, kind:2223 version:107
// for program 107). Sign with:  minisign -S -s KEY -t "kind:2223 version:107" -m FILE
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace keld::update {

struct PublicKey
{
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 32> key{};
};

struct Signature
{
    bool prehashed = true; // "ED"
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 64> signature{};
    QByteArray trustedComment;
    std::array<unsigned char, 64> globalSignature{};
};

// The base64 line of a minisign public key ("RW…"), or a whole .pub file.
std::optional<PublicKey> ParsePublicKey(QByteArrayView text);
std::optional<Signature> ParseSignature(QByteArrayView text);

// "kind:2223 version:107"
QByteArray TrustedComment(int kind, int version);
struct SignedFor
{
    int kind = 0;
    int version = 0;
};
std::optional<SignedFor> ParseTrustedComment(QByteArrayView comment);

enum class Verdict
{
    Good,
    Malformed,    // not a signature, or the key is not a key
    OtherKey,     // made with another key
    BadSignature, // the file or the trusted comment was altered
};

// Checks the signature of content and of the trusted comment against the key.
Verdict Verify(const PublicKey& key, const Signature& sig, QByteArrayView content);
// The same for the file at path (read without copying where the system allows).
Verdict VerifyFile(const PublicKey& key, const Signature& sig, const QString& path);

// The BLAKE2b-512 hash a prehashed signature signs.
using Blake2b512 = std::array<unsigned char, 64>;
// The same for content whose hash is already known; only a prehashed ("ED") signature can pass.
Verdict VerifyHashed(const PublicKey& key, const Signature& sig, const Blake2b512& hash);

// BLAKE2b-512 of a stream fed in pieces, computed on a thread of its own so that hashing overlaps
// whatever produces the pieces.
class StreamingHash
{
public:
    StreamingHash();
    ~StreamingHash();
    StreamingHash(const StreamingHash&) = delete;
    StreamingHash& operator=(const StreamingHash&) = delete;

    void Feed(QByteArray piece);
    // Waits for the pieces fed so far and returns their hash. Feed no more afterwards.
    Blake2b512 Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace keld::update
