// The HTTP answer reader of the geocoding search. The first byte picks the body limit and the
// size of the pieces the rest arrives in; the same bytes in one piece must read the same.
#include "FuzzCheck.h"
#include "search/HttpAnswer.h"

#include <cstdint>

using namespace keld;

namespace {

struct Outcome
{
    HttpAnswerReader::State state;
    GeoStatus failure;
    QByteArray body;
};

Outcome read(const char* data, qsizetype size, qsizetype piece, qint64 maxBody, bool close)
{
    HttpAnswerReader reader(maxBody);
    for (qsizetype at = 0; at < size && reader.state() == HttpAnswerReader::State::More; at += piece)
        reader.Feed(data + at, std::min(piece, size - at));
    if (close)
        reader.Close();
    FUZZ_CHECK(reader.body().size() <= maxBody);
    return {reader.state(), reader.failure(), reader.body()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const qint64 maxBody = qint64(64) << (data[0] & 0x0F); // 64 bytes to 2 MiB
    const qsizetype piece = 1 + (data[0] >> 4) * 97;
    const bool close = data[0] & 0x08;
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    const auto n = qsizetype(size - 1);

    const Outcome whole = read(bytes, n, n > 0 ? n : 1, maxBody, close);
    const Outcome pieces = read(bytes, n, piece, maxBody, close);
    FUZZ_CHECK(whole.state == pieces.state);
    if (whole.state == HttpAnswerReader::State::Failed)
        FUZZ_CHECK(whole.failure == pieces.failure);
    if (whole.state == HttpAnswerReader::State::Done)
        FUZZ_CHECK(whole.body == pieces.body);
    return 0;
}
