// The update protocol's byte layouts: the answer header and the request a server reads, the
// hand-off file, the progress position. What parses must come back unchanged when written again.
#include "FuzzCheck.h"
#include "update/UpdateProtocol.h"

#include <cstdint>

using namespace keld::update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    if (const auto header = ParseAnswerHeader(bytes)) {
        FUZZ_CHECK(MakeAnswerHeader(*header) == bytes);
        for (qint64 received : {qint64(0), qint64(*header / 3), qint64(*header)})
            FUZZ_CHECK(*header == 0 || (ProgressPercent(received, *header) >= 0 &&
                                        ProgressPercent(received, *header) <= 100));
    }
    if (const auto request = ParseRequest(bytes))
        FUZZ_CHECK(MakeRequest(request->kind, request->version) == bytes);
    if (const auto path = ParseHandOff(bytes))
        FUZZ_CHECK(HandOffContent(*path) == bytes);
    else
        FUZZ_CHECK(size % 2 == 1);
    return 0;
}
