// The product version readers for Windows (PE) and Linux (ELF) programs, on any bytes.
#include "FuzzCheck.h"
#include "update/ProductVersion.h"

#include <cstdint>

using namespace keld::update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView file(data, qsizetype(size));
    for (const auto& version : {PeProductVersion(file), ElfProductVersion(file)})
        if (version)
            FUZZ_CHECK(FormatProductVersion(*version).count(u'.') == 3);
    return 0;
}
