// The geocoding answer's XML reader and the coordinate encoding.
#include "FuzzCheck.h"
#include "search/GeoAnswer.h"

#include <cstdint>

using namespace keld;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GeoList list;
    const GeoStatus status = ReadGeoAnswer(QByteArrayView(data, qsizetype(size)), list);
    // Holds both ways: Ok with an empty list is as wrong as a failure that leaves entries behind.
    FUZZ_CHECK((status == GeoStatus::Ok) == !list.empty());
    bool headOfGyeongnam = true; // the "경남" titles come first
    for (const ZRGEO_ADDR_DATA& r : list) {
        FUZZ_CHECK(r.szTitle.size() <= kGeoTitleChars);
        FUZZ_CHECK(r.szLocalName3.size() <= kGeoLocalNameChars);
        // A title cut to the limit must not end in the first half of a surrogate pair.
        FUZZ_CHECK(r.szTitle.isEmpty() || !r.szTitle.back().isHighSurrogate());
        const bool gyeongnam = r.szTitle.startsWith(u"경남"_s);
        FUZZ_CHECK(!gyeongnam || headOfGyeongnam);
        // Stays false after the first other title, so a later "경남" title breaks the check above.
        headOfGyeongnam = headOfGyeongnam && gyeongnam;
    }
    EncodeCoordinates(list);
    return 0;
}
