#include "update/Signature.h"

#include <QFile>
#include <QList>
#include <cstring>
#include <sodium.h>

namespace keld::update {

namespace {

std::optional<QByteArray> base64(QByteArrayView text, qsizetype expectedSize)
{
    auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedSize)
        return std::nullopt;
    return decoded.decoded;
}

template <size_t N> void copyTo(std::array<unsigned char, N>& out, QByteArrayView from)
{
    std::memcpy(out.data(), from.data(), N);
}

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
    const SignedFor out{parts[0].mid(5).toInt(&kindOk), parts[1].mid(8).toInt(&versionOk)};
    // Only the canonical spelling counts (no sign, no leading zeros, no blanks).
    if (!kindOk || !versionOk || TrustedComment(out.kind, out.version) != comment)
        return std::nullopt;
    return out;
}

Verdict Verify(const PublicKey& key, const Signature& sig, QByteArrayView content)
{
    if (!sodiumReady())
        return Verdict::Malformed;
    if (key.keyId != sig.keyId)
        return Verdict::OtherKey;

    // The global signature binds the trusted comment to this signature.
    QByteArray global(reinterpret_cast<const char*>(sig.signature.data()), qsizetype(sig.signature.size()));
    global += sig.trustedComment;
    if (crypto_sign_verify_detached(sig.globalSignature.data(),
                                    reinterpret_cast<const unsigned char*>(global.constData()),
                                    quint64(global.size()), key.key.data()) != 0)
        return Verdict::BadSignature;

    const auto* data = reinterpret_cast<const unsigned char*>(content.data());
    int rc = 0;
    if (sig.prehashed) {
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, data, quint64(content.size()), nullptr, 0);
        rc = crypto_sign_verify_detached(sig.signature.data(), hash, sizeof hash, key.key.data());
    } else {
        rc = crypto_sign_verify_detached(sig.signature.data(), data, quint64(content.size()), key.key.data());
    }
    return rc == 0 ? Verdict::Good : Verdict::BadSignature;
}

Verdict VerifyFile(const PublicKey& key, const Signature& sig, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Verdict::BadSignature;
    if (f.size() == 0)
        return Verify(key, sig, {});
    if (const uchar* mapped = f.map(0, f.size()))
        return Verify(key, sig, QByteArrayView(reinterpret_cast<const char*>(mapped), f.size()));
    const QByteArray all = f.readAll();
    return Verify(key, sig, all);
}

} // namespace keld::update
