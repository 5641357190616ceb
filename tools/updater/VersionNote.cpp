// The updater's product version as an ELF note: section ".note.keld.version", name "KELD", type 1,
// four little-endian 16-bit numbers. The client reads it before deciding to fetch the updater.
#include <cstdint>

namespace {
struct VersionNote
{
    std::uint32_t nameSize;
    std::uint32_t descSize;
    std::uint32_t type;
    char name[8];
    std::uint16_t version[4];
};
static_assert(sizeof(VersionNote) == 28);
} // namespace

[[gnu::section(".note.keld.version"), gnu::used, gnu::aligned(4)]] const VersionNote keldVersionNote = {
    5, 8, 1, {'K', 'E', 'L', 'D', 0, 0, 0, 0}, {KELD_UPDATER_VERSION_PARTS}};
