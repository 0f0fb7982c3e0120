// Memory of table objects. A page of rows makes one table object per row
// and the caller drops them together; the general allocator keeps only a
// few freed blocks of a size at hand, so most of a page's objects would go
// back to its shared lists and be sorted out again for the next page. Each
// thread keeps instead up to kKept freed blocks of each size class for its
// own next objects. Under AddressSanitizer every object goes to the
// allocator, so that a use after delete is still caught.
#include <cstdlib>
#include <new>

#include "relmap/table.h"

#if defined(__SANITIZE_ADDRESS__)
#define TQ_TABLE_MEMORY_KEPT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_TABLE_MEMORY_KEPT 0
#endif
#endif
#ifndef TQ_TABLE_MEMORY_KEPT
#define TQ_TABLE_MEMORY_KEPT 1
#endif

namespace tqorm {

#if TQ_TABLE_MEMORY_KEPT
namespace {

constexpr std::size_t kGranule = 64;   // bytes per size class
constexpr std::size_t kClasses = 32;   // objects up to 2 KB
constexpr std::size_t kKept = 64;      // blocks kept per class and thread

// Trivially destructible, so it can still be read after the thread's
// Release below has run (a table object deleted by a later destructor).
struct Kept {
    void* blocks[kClasses][kKept];
    unsigned char count[kClasses];
    bool closed;
};
thread_local Kept kept;

struct Release {
    ~Release() {
        kept.closed = true;
        for (std::size_t c = 0; c < kClasses; ++c) {
            while (kept.count[c] != 0) ::operator delete(kept.blocks[c][--kept.count[c]]);
        }
    }
};
thread_local Release release;

// The class of a block of `size` bytes, or kClasses for one too large.
std::size_t classOf(std::size_t size) {
    const std::size_t c = size == 0 ? 0 : (size - 1) / kGranule;
    return c < kClasses ? c : kClasses;
}

}  // namespace

void* tqTable::operator new(std::size_t size) {
    const std::size_t c = classOf(size);
    if (c < kClasses && kept.count[c] != 0) return kept.blocks[c][--kept.count[c]];
    // Every block of a class has the class's full size, whichever object
    // of the class it was first made for.
    return ::operator new(c < kClasses ? (c + 1) * kGranule : size);
}

void tqTable::operator delete(void* memory, std::size_t size) noexcept {
    if (memory == nullptr) return;
    const std::size_t c = classOf(size);
    if (c < kClasses && !kept.closed && kept.count[c] < kKept) {
        (void)&release;  // the thread's blocks are given back when it ends
        kept.blocks[c][kept.count[c]++] = memory;
        return;
    }
    ::operator delete(memory);
}
#else
void* tqTable::operator new(std::size_t size) { return ::operator new(size); }

void tqTable::operator delete(void* memory, std::size_t) noexcept { ::operator delete(memory); }
#endif

}  // namespace tqorm
