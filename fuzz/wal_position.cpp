// The read server's replay position and the primary's write position, as the server prints them.
#include "FuzzCheck.h"
#include "db/ReadRoute.h"

#include <cstdint>

using namespace keld;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const WalPosition position = ParseWalPosition(text);
    // A position read is one the server could have printed: printed again, it reads the same.
    if (position != 0) {
        const QString printed = QString::number(position >> 32, 16).toUpper() + u'/' +
                                QString::number(position & 0xFFFFFFFFu, 16).toUpper();
        FUZZ_CHECK(ParseWalPosition(printed) == position);
    }
    return 0;
}
