// Memory of table objects. A page of rows makes one table object per row
// and the caller drops them together; the general allocator keeps only a
// few freed blocks of a size at hand, so most of a page's objects would go
// back to its shared lists and be sorted out again for the next page. Each
// thread keeps instead up to kKept freed blocks of each size class for its
// own next objects, and the storage of up to kKeptStorage objects' table
// names and member lists: a new object takes over a dropped one's buffers
// (they already have room for a name and a list of members), where it
// would otherwise make two allocations that its row does not need. Under
// AddressSanitizer every object and buffer goes to the allocator, so that
// a use after delete is still caught.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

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
constexpr std::size_t kKeptStorage = 64;  // names and member lists kept per thread
constexpr std::size_t kShortText = 7;          // units a String holds without a buffer of its own
constexpr std::size_t kLongestKeptText = 256;  // units of a member text whose buffer is kept

// A dropped object's name, member list and member texts, emptied, with
// their buffers.
struct Storage {
    cpp::lang::String name;
    std::vector<tqField*> fields;
    std::vector<std::pair<std::size_t, cpp::lang::String>> texts;
};

// Trivially destructible, so it can still be read after the thread's
// Release below has run (a table object deleted by a later destructor).
// The kept storage lies in raw slots for the same reason.
struct Kept {
    void* blocks[kClasses][kKept];
    unsigned char count[kClasses];
    alignas(Storage) unsigned char storage[kKeptStorage][sizeof(Storage)];
    unsigned char storageCount;
    bool closed;
    bool releasing;  // the thread's Release below is made
};
thread_local Kept kept;

// The calling thread's, looked up once by a caller that uses it several
// times (the compiler would otherwise look it up again after each call).
[[gnu::noinline]] Kept& thisThread() { return kept; }

Storage* storageSlot(Kept& k, std::size_t i) { return std::launder(reinterpret_cast<Storage*>(k.storage[i])); }

struct Release {
    ~Release() {
        kept.closed = true;
        for (std::size_t c = 0; c < kClasses; ++c) {
            while (kept.count[c] != 0) ::operator delete(kept.blocks[c][--kept.count[c]]);
        }
        while (kept.storageCount != 0) storageSlot(kept, --kept.storageCount)->~Storage();
    }
};
thread_local Release release;

// Makes the thread's Release (once), which gives back what it keeps when
// the thread ends.
[[gnu::noinline]] void makeRelease(Kept& k) {
    (void)&release;
    k.releasing = true;
}
void releaseAtExit(Kept& k) {
    if (!k.releasing) makeRelease(k);
}

// The class of a block of `size` bytes, or kClasses for one too large.
std::size_t classOf(std::size_t size) {
    const std::size_t c = size == 0 ? 0 : (size - 1) / kGranule;
    return c < kClasses ? c : kClasses;
}

}  // namespace

void* tqTable::operator new(std::size_t size) {
    const std::size_t c = classOf(size);
    Kept& k = thisThread();
    if (c < kClasses && k.count[c] != 0) return k.blocks[c][--k.count[c]];
    // Every block of a class has the class's full size, whichever object
    // of the class it was first made for.
    return ::operator new(c < kClasses ? (c + 1) * kGranule : size);
}

void tqTable::operator delete(void* memory, std::size_t size) noexcept {
    if (memory == nullptr) return;
    const std::size_t c = classOf(size);
    Kept& k = thisThread();
    if (c < kClasses && !k.closed && k.count[c] < kKept) {
        releaseAtExit(k);
        k.blocks[c][k.count[c]++] = memory;
        return;
    }
    ::operator delete(memory);
}

void tqTable::takeKeptStorage() noexcept {
    Kept& k = thisThread();
    if (k.storageCount == 0) return;
    Storage* slot = storageSlot(k, --k.storageCount);
    tableName = std::move(slot->name);
    fields = std::move(slot->fields);
    keptTexts_ = std::move(slot->texts);
    slot->~Storage();
}

void tqTable::takeFieldTexts() noexcept {
    // Member k takes the buffer of the dropped object's member k: of the
    // same column when it was of the same class.
    for (auto& [k, text] : keptTexts_) {
        if (k < fields.size() && fields[k] != nullptr && fields[k]->value.text.isEmpty()) {
            fields[k]->value.text = std::move(text);
        }
    }
    keptTexts_.clear();
}

void tqTable::keepFieldTexts() noexcept {
    keptTexts_.clear();
    if (keptTexts_.capacity() < fields.size()) {
        try {
            keptTexts_.reserve(fields.size());
        } catch (const std::bad_alloc&) {
            return;  // nothing is kept
        }
    }
    for (std::size_t k = 0; k < fields.size(); ++k) {
        // A text that fits the String itself has no buffer to hand on; a
        // long text's buffer is not worth holding on to.
        if (fields[k] == nullptr) continue;
        cpp::lang::String& text = fields[k]->value.text;
        if (text.getLength() <= kShortText || text.getLength() > kLongestKeptText) continue;
        keptTexts_.emplace_back(k, std::move(text));
        keptTexts_.back().second.assign(nullptr, 0);  // emptied, the buffer kept
    }
}

void tqTable::keepStorage() noexcept {
    Kept& k = thisThread();
    if (k.closed || k.storageCount == kKeptStorage || fields.capacity() == 0) return;
    releaseAtExit(k);
    // Emptied, not released: assign and clear() keep the buffers.
    tableName.assign(nullptr, 0);
    fields.clear();
    new (k.storage[k.storageCount++]) Storage{std::move(tableName), std::move(fields), std::move(keptTexts_)};
}
#else
void* tqTable::operator new(std::size_t size) { return ::operator new(size); }

void tqTable::operator delete(void* memory, std::size_t) noexcept { ::operator delete(memory); }

void tqTable::takeKeptStorage() noexcept {}

void tqTable::keepStorage() noexcept {}

void tqTable::takeFieldTexts() noexcept {}

void tqTable::keepFieldTexts() noexcept {}
#endif

}  // namespace tqorm
