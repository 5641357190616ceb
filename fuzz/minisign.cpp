// Minisign public keys, signatures and trusted comments, and the check of a signature. The input is
// up to three parts split at NUL bytes: a key, a signature, the signed content. Without a key that
// parses, the demo key signs; the check against the content must agree with the check against the
// content's hash.
#include "FuzzCheck.h"
#include "update/Signature.h"

#include <cstdint>
#include <sodium.h>

using namespace keld::update;

namespace {
constexpr char kDemoKey[] = "RWTMDJKzFrta/kkN7eUNwVeF8/833Llk5eNjzwfuSLfEQ5E8IUKbyt6T";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArrayView rest(data, qsizetype(size));
    QByteArrayView parts[3];
    for (int i = 0; i < 3; ++i) {
        const qsizetype end = i < 2 ? rest.indexOf('\0') : -1;
        parts[i] = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
    }
    auto key = ParsePublicKey(parts[0]);
    if (!key)
        key = ParsePublicKey(kDemoKey);
    FUZZ_CHECK(key.has_value());
    const auto sig = ParseSignature(parts[1]);
    if (!sig)
        return 0;
    if (const auto signedFor = ParseTrustedComment(sig->trustedComment))
        FUZZ_CHECK(TrustedComment(signedFor->kind, signedFor->version) == sig->trustedComment);

    const Verdict verdict = Verify(*key, *sig, parts[2]);
    Blake2b512 hash;
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(parts[2].data()),
                       quint64(parts[2].size()), nullptr, 0);
    const Verdict hashed = VerifyHashed(*key, *sig, hash);
    if (sig->prehashed)
        FUZZ_CHECK(verdict == hashed);
    else
        FUZZ_CHECK(hashed != Verdict::Good);
    return 0;
}
