/*
 * Serves sizes of 1 to 256 bytes from 32 size classes, one for each multiple of 8, and leaves
 * other sizes, or all of them under the address sanitizer, to the global heap. An allocation takes
 * a freed slot first, then unused space in its class's newest block, then a new block. All classes
 * share one live count, and when it drops to zero the blocks are freed. Nothing is locked.
 */
#include "grid/ReportPool.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace keld::detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGrain = 8;         // sizes are rounded up to this, and so is every address
constexpr std::size_t kLargest = 256;     // bigger objects go to the global heap
constexpr std::size_t kBlock = 64 * 1024; // bytes per block
constexpr std::size_t kClasses = kLargest / kGrain;

// The link lies in the freed object's own memory, so a slot must be at least as large as a
// pointer.
struct FreeSlot
{
    FreeSlot* next;
};

struct SizeClass
{
    FreeSlot* free = nullptr;
    char* next = nullptr; // unused space of the newest block
    char* end = nullptr;
};

struct Pool
{
    SizeClass classes[kClasses];
    std::vector<void*> blocks;
    std::size_t live = 0;

    // Objects still alive at exit keep their blocks.
    ~Pool()
    {
        if (live == 0)
            release();
    }

    void release()
    {
        for (void* b : blocks)
            std::free(b);
        blocks.clear();
        // The free lists and the next pointers lead into the blocks just freed, so they must be
        // reset with them.
        for (SizeClass& c : classes)
            c = SizeClass{};
    }
};

Pool& pool()
{
    static Pool p;
    return p;
}

std::size_t classOf(std::size_t size)
{
    // Sizes 1 to 8 give 0, 9 gives 1 and 256 gives 31. Size 0 would wrap around, so callers filter
    // it out first.
    return (size + kGrain - 1) / kGrain - 1;
}

} // namespace

void* PoolAllocate(std::size_t size)
{
    if (!kPooled || size == 0 || size > kLargest)
        return ::operator new(size);
    Pool& p = pool();
    SizeClass& c = p.classes[classOf(size)];
    const std::size_t slot = (classOf(size) + 1) * kGrain;
    void* out;
    if (c.free) {
        out = c.free;
        c.free = c.free->next;
    } else {
        // A tail too small for a slot stays unused: a block holds 2730 slots of 24 bytes and
        // leaves 16 bytes.
        if (c.next == nullptr || c.next + slot > c.end) {
            void* block = std::malloc(kBlock);
            if (!block)
                throw std::bad_alloc();
            p.blocks.push_back(block);
            c.next = static_cast<char*>(block);
            c.end = c.next + kBlock;
        }
        out = c.next;
        c.next += slot;
    }
    ++p.live;
    return out;
}

void PoolFree(void* ptr, std::size_t size) noexcept
{
    if (!ptr)
        return;
    // Must match the test in PoolAllocate, and size must be the one allocated with, or the memory
    // goes back to the wrong place.
    if (!kPooled || size == 0 || size > kLargest) {
        ::operator delete(ptr);
        return;
    }
    Pool& p = pool();
    SizeClass& c = p.classes[classOf(size)];
    auto* slot = static_cast<FreeSlot*>(ptr);
    slot->next = c.free;
    c.free = slot;
    if (--p.live == 0)
        p.release();
}

std::size_t PoolLiveObjects()
{
    return pool().live;
}

std::size_t PoolReservedBytes()
{
    return pool().blocks.size() * kBlock;
}

} // namespace keld::detail
