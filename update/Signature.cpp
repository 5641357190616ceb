/*
 * Parses minisign keys and signatures and checks content against them with libsodium. The parsers
 * turn text into fixed-size arrays and refuse wrong lengths; the verifying functions check the key
 * ID and the global signature first and the content's signature second, so Good covers both the
 * content and the trusted comment. Whether that comment names the wanted kind and version is left
 * to the caller, through ParseTrustedComment. StreamingHash produces the hash that VerifyHashed
 * takes: Feed queues pieces for one worker thread under a mutex, and Finish ends the stream, once.
 */
#include "update/Signature.h"

#include <QFile>
#include <QList>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <sodium.h>
#include <thread>

namespace keld::update {

namespace {

// Strict decoding: a character outside the alphabet or any other decoded length yields nothing.
// The callers cut fixed slices out of the result and rely on that exact size.
std::optional<QByteArray> base64(QByteArrayView text, qsizetype expectedSize)
{
    auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedSize)
        return std::nullopt;
    return decoded.decoded;
}

// N comes from the destination; from must hold at least N bytes, which is not checked here.
template <size_t N> void copyTo(std::array<unsigned char, N>& out, QByteArrayView from)
{
    std::memcpy(out.data(), from.data(), N);
}

// The views point into text, which must outlive them. A final line end adds no empty line:
// "a\r\nb\n" gives "a" and "b".
QList<QByteArrayView> lines(QByteArrayView text)
{
    QList<QByteArrayView> out;
    while (!text.isEmpty()) {
        qsizetype end = text.indexOf('\n');
        QByteArrayView line = end < 0 ? text : text.first(end);
        if (line.endsWith('\r'))
            line.chop(1);
        out.append(line);
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
    }
    return out;
}

bool sodiumReady()
{
    // The static runs sodium_init once, even with several threads arriving together. It returns 1
    // when the library was already initialised, hence >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

std::optional<PublicKey> ParsePublicKey(QByteArrayView text)
{
    QByteArrayView line = text.trimmed();
    if (line.startsWith("untrusted comment:")) {
        const auto all = lines(text);
        if (all.size() < 2)
            return std::nullopt;
        line = all[1];
    }
    // 42 bytes: 2 for the algorithm, 8 for the key ID, 32 for the key. The slices below follow
    // that layout.
    const auto raw = base64(line, 42);
    if (!raw || !raw->startsWith("Ed"))
        return std::nullopt;
    PublicKey key;
    copyTo(key.keyId, QByteArrayView(*raw).sliced(2, 8));
    copyTo(key.key, QByteArrayView(*raw).sliced(10, 32));
    return key;
}

std::optional<Signature> ParseSignature(QByteArrayView text)
{
    const auto all = lines(text);
    if (all.size() < 4 || !all[0].startsWith("untrusted comment:"))
        return std::nullopt;
    static constexpr QByteArrayView kTrusted("trusted comment: ");
    if (!all[2].startsWith(kTrusted))
        return std::nullopt;
    // 74 bytes: 2 for the algorithm, 8 for the key ID, 64 for the signature.
    const auto raw = base64(all[1], 74);
    const auto global = base64(all[3], 64);
    if (!raw || !global)
        return std::nullopt;
    Signature sig;
    if (raw->startsWith("ED"))
        sig.prehashed = true;
    else if (raw->startsWith("Ed"))
        sig.prehashed = false;
    else
        return std::nullopt;
    copyTo(sig.keyId, QByteArrayView(*raw).sliced(2, 8));
    copyTo(sig.signature, QByteArrayView(*raw).sliced(10, 64));
    // Kept without its prefix, because the global signature covers only the text after "trusted
    // comment: ".
    sig.trustedComment = all[2].sliced(kTrusted.size()).toByteArray();
    copyTo(sig.globalSignature, *global);
    return sig;
}

QByteArray TrustedComment(int kind, int version)
{
    return "kind:" + QByteArray::number(kind) + " version:" + QByteArray::number(version);
}

std::optional<SignedFor> ParseTrustedComment(QByteArrayView comment)
{
    const auto parts = comment.toByteArray().split(' ');
    if (parts.size() != 2 || !parts[0].startsWith("kind:") || !parts[1].startsWith("version:"))
        return std::nullopt;
    bool kindOk = false;
    bool versionOk = false;
    // 5 and 8 are the lengths of "kind:" and "version:". A number that does not fit an int clears
    // its flag. "kind:02223 version:107" parses as 2223 and 107 but is refused below, since it
    // prints back without the zero.
    const SignedFor out{parts[0].mid(5).toInt(&kindOk), parts[1].mid(8).toInt(&versionOk)};
    // Only the canonical spelling counts (no sign, no leading zeros, no blanks).
    if (!kindOk || !versionOk || TrustedComment(out.kind, out.version) != comment)
        return std::nullopt;
    return out;
}

namespace {

// Key, and the global signature over the signature and the trusted comment.
Verdict checkKeyAndComment(const PublicKey& key, const Signature& sig)
{
    if (!sodiumReady())
        return Verdict::Malformed;
    // Compared before any signature check, so that a file signed with another key is told apart
    // from an altered one.
    if (key.keyId != sig.keyId)
        return Verdict::OtherKey;
    // The signed message is the 64 raw signature bytes followed directly by the comment, which
    // ties the comment to this one signature.
    QByteArray global(reinterpret_cast<const char*>(sig.signature.data()), qsizetype(sig.signature.size()));
    global += sig.trustedComment;
    if (crypto_sign_verify_detached(sig.globalSignature.data(),
                                    reinterpret_cast<const unsigned char*>(global.constData()),
                                    quint64(global.size()), key.key.data()) != 0)
        return Verdict::BadSignature;
    return Verdict::Good;
}

Verdict checkSigned(const PublicKey& key, const Signature& sig, const unsigned char* message, quint64 size)
{
    return crypto_sign_verify_detached(sig.signature.data(), message, size, key.key.data()) == 0
               ? Verdict::Good
               : Verdict::BadSignature;
}

} // namespace

Verdict Verify(const PublicKey& key, const Signature& sig, QByteArrayView content)
{
    if (const Verdict v = checkKeyAndComment(key, sig); v != Verdict::Good)
        return v;
    const auto* data = reinterpret_cast<const unsigned char*>(content.data());
    if (!sig.prehashed)
        return checkSigned(key, sig, data, quint64(content.size()));
    // For "ED" the signed message is the 64-byte hash, not the content. The null key of length 0
    // selects plain, unkeyed BLAKE2b.
    Blake2b512 hash;
    crypto_generichash(hash.data(), hash.size(), data, quint64(content.size()), nullptr, 0);
    return checkSigned(key, sig, hash.data(), hash.size());
}

Verdict VerifyHashed(const PublicKey& key, const Signature& sig, const Blake2b512& hash)
{
    if (const Verdict v = checkKeyAndComment(key, sig); v != Verdict::Good)
        return v;
    // An "Ed" signature covers the content itself, so a hash alone cannot confirm it.
    if (!sig.prehashed)
        return Verdict::BadSignature;
    return checkSigned(key, sig, hash.data(), hash.size());
}

// The mutex guards pieces and finished. The hash state needs no lock: the worker alone updates it,
// and Finish reads it only after joining. ready wakes the worker, room wakes a waiting Feed.
struct StreamingHash::State
{
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable room;
    std::deque<QByteArray> pieces;
    bool finished = false;
    crypto_generichash_state hash;
    std::thread worker;
};

StreamingHash::StreamingHash() : m_state(std::make_unique<State>())
{
    sodiumReady();
    crypto_generichash_init(&m_state->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
    // The thread holds a plain pointer to the State, so it must be joined before the State is
    // destroyed.
    m_state->worker = std::thread([s = m_state.get()] {
        for (;;) {
            std::unique_lock lock(s->mutex);
            s->ready.wait(lock, [s] { return !s->pieces.empty() || s->finished; });
            // An empty queue here means finished is set. Pieces still queued at that moment are
            // hashed first, so none is lost.
            if (s->pieces.empty())
                return;
            QByteArray piece = std::move(s->pieces.front());
            s->pieces.pop_front();
            // Hashing runs without the lock, so Feed can queue further pieces meanwhile.
            lock.unlock();
            s->room.notify_one();
            crypto_generichash_update(&s->hash, reinterpret_cast<const unsigned char*>(piece.constData()),
                                      quint64(piece.size()));
        }
    });
}

StreamingHash::~StreamingHash()
{
    // A thread still joinable at destruction would end the program. After an earlier Finish there
    // is nothing left to join.
    if (m_state->worker.joinable())
        Finish();
}

void StreamingHash::Feed(QByteArray piece)
{
    // A producer faster than the hash waits rather than piling the whole stream up in memory.
    constexpr size_t kMaxQueued = 64;
    {
        std::unique_lock lock(m_state->mutex);
        // Blocks while 64 pieces are queued, until the worker takes one out. The limit counts
        // pieces, not bytes.
        m_state->room.wait(lock, [this] { return m_state->pieces.size() < kMaxQueued; });
        m_state->pieces.push_back(std::move(piece));
    }
    m_state->ready.notify_one();
}

Blake2b512 StreamingHash::Finish()
{
    {
        // Set under the lock, so the worker cannot miss the change between testing its condition
        // and going to sleep.
        const std::lock_guard lock(m_state->mutex);
        m_state->finished = true;
    }
    m_state->ready.notify_one();
    // Joining guarantees the last update is done before the hash is finalised. A second call would
    // fail here, as the thread is no longer joinable.
    m_state->worker.join();
    Blake2b512 out;
    crypto_generichash_final(&m_state->hash, out.data(), out.size());
    return out;
}

Verdict VerifyFile(const PublicKey& key, const Signature& sig, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Verdict::BadSignature;
    // An empty file cannot be mapped, so it is checked as empty content.
    if (f.size() == 0)
        return Verify(key, sig, {});
    // The mapping lasts as long as f is open, which covers the whole check.
    if (const uchar* mapped = f.map(0, f.size()))
        return Verify(key, sig, QByteArrayView(reinterpret_cast<const char*>(mapped), f.size()));
    const QByteArray all = f.readAll();
    return Verify(key, sig, all);
}

} // namespace keld::update
