// Memory of table objects. A page of rows makes one table object per row
// and the caller drops them together; the general allocator keeps only a
// few freed blocks of a size at hand, so most of a page's objects would go
// back to its shared lists and be sorted out again for the next page. Each
// thread keeps instead up to kKept freed blocks of each size class for its
// own next objects, and the storage of up to kKeptStorage objects' table
// names, member lists and member texts: a new object takes over a dropped
// one's buffers (they already have room for a name, a list of members and
// the texts of its row), where it would otherwise make allocations that
// its row does not need. Classes that can make a dropped object new again
// go further: the loaders keep a page's objects whole for the thread's next
// page of the class (tqReusedTables), so that they are neither destroyed
// nor constructed again. Under AddressSanitizer every object and buffer
// goes to the allocator, so that a use after delete is still caught.
#include <algorithm>
#include <cstdint>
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

namespace {
constexpr std::size_t kLongestKeptText = 256;  // units of a member text whose buffer is kept
}  // namespace

#if TQ_TABLE_MEMORY_KEPT
namespace {

constexpr std::size_t kGranule = 64;   // bytes per size class
constexpr std::size_t kClasses = 32;   // objects up to 2 KB
constexpr std::size_t kKept = 64;      // blocks kept per class and thread
constexpr std::size_t kKeptStorage = 64;  // names and member lists kept per thread
constexpr std::size_t kShortText = 7;          // units a String holds without a buffer of its own
constexpr std::size_t kMostKeptTexts = 64;     // members whose text buffers an object hands on

// A dropped object's name and member list, emptied, with their buffers,
// and the emptied text buffers of its members by position. A slot, once
// made, stays made until the thread ends: its texts vector keeps its room
// from object to object, and a slot taken and given back costs a few moves.
struct Storage {
    cpp::lang::String name;
    std::vector<tqField*> fields;
    std::vector<cpp::lang::String> texts;  // texts[k]: member k's, empty; no buffer where none was kept
    uint64_t kept = 0;                     // bit k: texts[k] was kept by the last object given back
};

// Trivially destructible, so it can still be read after the thread's
// Release below has run (a table object deleted by a later destructor).
// The kept storage lies in raw slots for the same reason.
struct Kept {
    void* blocks[kClasses][kKept];
    unsigned char count[kClasses];
    alignas(Storage) unsigned char storage[kKeptStorage][sizeof(Storage)];
    unsigned char storageCount;  // slots below hold a dropped object's buffers
    unsigned char storageMade;   // slots below are constructed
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
        kept.storageCount = 0;
        while (kept.storageMade != 0) storageSlot(kept, --kept.storageMade)->~Storage();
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

// The slot a dropped object's buffers go to, or null when the thread
// keeps no more (or has ended).
Storage* freeSlot(Kept& k) noexcept {
    if (k.closed || k.storageCount == kKeptStorage) return nullptr;
    releaseAtExit(k);
    if (k.storageCount == k.storageMade) new (k.storage[k.storageMade++]) Storage();  // allocates nothing
    return storageSlot(k, k.storageCount);
}

// Hands the object's name and member list, emptied, to the free slot,
// whose texts at the bits of `positions` hold the object's text buffers.
void keepNameAndFields(tqTable& table, Storage& slot, Kept& k, uint64_t positions) noexcept {
    slot.kept = positions;
    // Emptied, not released: clear() keeps the buffers.
    table.tableName.clear();
    table.fields.clear();
    slot.name = std::move(table.tableName);
    slot.fields = std::move(table.fields);
    ++k.storageCount;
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
    // The texts stay in the slot until the members are bound: nothing
    // between this constructor and takeFieldTexts drops a table object.
    keptSlot_ = slot;
}

void tqTable::takeFieldTexts() noexcept {
    // Member i takes the buffer of the dropped object's member i: of the
    // same column when it was of the same class. A kept text is empty, so
    // whichever member takes it still holds the empty text.
    Storage* const slot = static_cast<Storage*>(std::exchange(keptSlot_, nullptr));
    if (slot == nullptr) return;
    for (uint64_t positions = slot->kept; positions != 0; positions &= positions - 1) {
        const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(positions));
        if (i >= fields.size() || fields[i] == nullptr) continue;
        cpp::lang::String& member = fields[i]->value.text;
        if (member.isEmpty()) member = std::move(slot->texts[i]);
    }
}

void tqTable::keepFieldTexts(std::initializer_list<tqField*> members) noexcept {
    keptSlot_ = nullptr;
    Kept& k = thisThread();
    Storage* const slot = fields.capacity() == 0 ? nullptr : freeSlot(k);
    if (slot == nullptr) return;
    std::vector<cpp::lang::String>& texts = slot->texts;
    const std::size_t n = std::min(members.size(), kMostKeptTexts);
    if (texts.size() < n) {
        try {
            texts.resize(n);
        } catch (const std::bad_alloc&) {
            // only the positions the slot has room for are kept
        }
    }
    const std::size_t m = std::min(n, texts.size());
    uint64_t positions = 0;
    for (std::size_t i = 0; i < m; ++i) {
        // A text that fits the String itself has no buffer to hand on; a
        // long text's buffer is not worth holding on to.
        tqField* const member = members.begin()[i];
        if (member == nullptr) continue;
        cpp::lang::String& text = member->value.text;
        if (text.getLength() <= kShortText || text.getLength() > kLongestKeptText) continue;
        text.clear();
        texts[i] = std::move(text);
        positions |= uint64_t{1} << i;
    }
    keepNameAndFields(*this, *slot, k, positions);
}

void tqTable::keepStorage() noexcept {
    // Already done by keepFieldTexts for a table class that calls it.
    if (fields.capacity() == 0) return;
    Kept& k = thisThread();
    if (Storage* const slot = freeSlot(k)) keepNameAndFields(*this, *slot, k, 0);
}

#else
void* tqTable::operator new(std::size_t size) { return ::operator new(size); }

void tqTable::operator delete(void* memory, std::size_t) noexcept { ::operator delete(memory); }

void tqTable::takeKeptStorage() noexcept {}

void tqTable::keepStorage() noexcept {}

void tqTable::takeFieldTexts() noexcept {}

void tqTable::keepFieldTexts(std::initializer_list<tqField*>) noexcept {}
#endif

void tqReusedTables::start() noexcept {
    started = true;
    open = TQ_TABLE_MEMORY_KEPT != 0;  // nothing kept where objects go to the allocator
}

void tqReusedTables::release() noexcept {
    open = false;
    while (count != 0) delete objects[--count];
}

bool tqTable::resetTable(const cpp::lang::String& name, std::initializer_list<tqField*> members) noexcept {
    try {
        if (!tableName.equals(name)) tableName = name;
        if (fields.size() != members.size() || !std::equal(members.begin(), members.end(), fields.begin())) {
            fields.assign(members);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    database = nullptr;
    for (tqField* member : members) {
        member->flag = true;
        // As for a dropped object's texts: a long text's buffer is not
        // worth holding on to. Moved out, it goes with the temporary
        // (assigning an empty text would keep it); reset keeps a shorter
        // one's.
        if (member->value.text.getLength() > kLongestKeptText) {
            const cpp::lang::String dropped(std::move(member->value.text));
        }
        member->reset();
    }
    return true;
}

}  // namespace tqorm
