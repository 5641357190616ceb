#pragma once
// Storage for report records and items: a list holds many small objects of a few sizes that come
// and go together, so they are carved out of large blocks, size by size, and a freed object's
// place is kept for the next one of its size. When no object is left the blocks are returned.
// Records and items are made and deleted on the GUI thread only. Sanitizer builds use the global
// heap so every object stays visible to the checks.
#include <cstddef>

namespace keld::detail {

void* PoolAllocate(std::size_t size);
void PoolFree(void* p, std::size_t size) noexcept;

// Objects alive in the pool and bytes held in its blocks (for tests and measurements).
std::size_t PoolLiveObjects();
std::size_t PoolReservedBytes();

} // namespace keld::detail
