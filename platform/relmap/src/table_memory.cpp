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
// nor constructed again.
//
// Under AddressSanitizer the same memory is kept, so that the sanitizer
// build runs what every build runs; but whatever is kept (a block, the
// buffers of a name, a member list or a text, an object kept whole) is
// poisoned until it is handed out again, so that a use of a dropped
// object's memory is still reported (as a use after poison). LeakSanitizer
// does not follow an address that lies in poisoned memory (its use_poisoned
// flag is off by default), so what is kept must stay reachable through
// memory that is not: the blocks, and the slots holding the kept names,
// lists and texts, are in the thread's own storage; an object kept whole
// has its buffers' addresses recorded beside it (tqReusedTables::held).
// And a kept block or object, once handed out, is no longer named by the
// thread's storage, so that when its user loses it, a leak check reports
// it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "relmap/table.h"

#if TQ_TABLE_MEMORY_POISONED
#include <sanitizer/asan_interface.h>
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// The sanitizers' allocator interface, which some compilers do not ship as
// a header: the size of the block malloc gave at `p`.
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif
#endif

namespace tqorm {

namespace {

constexpr std::size_t kGranule = 64;   // bytes per size class
constexpr std::size_t kClasses = 32;   // objects up to 2 KB
constexpr std::size_t kKept = 64;      // blocks kept per class and thread
constexpr std::size_t kKeptStorage = 64;  // names and member lists kept per thread
constexpr std::size_t kShortText = 7;          // units a String holds without a buffer of its own
constexpr std::size_t kLongestKeptText = 256;  // units of a member text whose buffer is kept
constexpr std::size_t kMostKeptTexts = 64;     // members whose text buffers an object hands on

// Poisoning of kept memory: `hidden` true while it is kept, false before it
// is handed out or freed. Nothing at all without AddressSanitizer.
#if TQ_TABLE_MEMORY_POISONED
void poison(const void* memory, std::size_t bytes, bool hidden) noexcept {
    if (hidden) {
        ASAN_POISON_MEMORY_REGION(memory, bytes);
    } else {
        ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
    }
}
#else
void poison(const void*, std::size_t, bool) noexcept {}
#endif

// The buffer of a text, where it has one of its own (a short text lies
// inside the String), or null.
const char16_t* ownBuffer(const cpp::lang::String& text) noexcept {
    const std::u16string& units = text.str();
    const char* const data = reinterpret_cast<const char*>(units.data());
    const char* const inside = reinterpret_cast<const char*>(&units);
    return data >= inside && data < inside + sizeof units ? nullptr : units.data();
}

// The buffer of a text, where it has one of its own, with room for the
// closing zero.
void poison(const cpp::lang::String& text, bool hidden) noexcept {
    if (const char16_t* const data = ownBuffer(text)) {
        poison(data, (text.str().capacity() + 1) * sizeof(char16_t), hidden);
    }
}

void poison(const std::vector<tqField*>& list, bool hidden) noexcept {
    poison(list.data(), list.capacity() * sizeof(tqField*), hidden);
}

// A dropped object's name and member list, emptied, with their buffers,
// and the emptied text buffers of its members by position. A slot, once
// made, stays made until the thread ends: its texts vector keeps its room
// from object to object, and a slot taken and given back costs a few moves.
// The buffers a slot keeps for the next object (name, list, the texts at
// the bits of `kept`) are poisoned while the slot is among the kept ones.
struct Storage {
    cpp::lang::String name;
    std::vector<tqField*> fields;
    std::vector<cpp::lang::String> texts;  // texts[k]: member k's, empty; no buffer where none was kept
    uint64_t kept = 0;                     // bit k: texts[k] was kept by the last object given back

    void poisonKept(bool hidden) noexcept {
        if (!TQ_TABLE_MEMORY_POISONED) return;
        poison(name, hidden);
        poison(fields, hidden);
        for (uint64_t positions = kept; positions != 0; positions &= positions - 1) {
            poison(texts[static_cast<std::size_t>(__builtin_ctzll(positions))], hidden);
        }
    }
};

// Trivially destructible, so it can still be read after the thread's
// Release below has run (a table object deleted by a later destructor).
// The kept storage lies in raw slots for the same reason.
struct Kept {
    void* blocks[kClasses][kKept];  // poisoned while kept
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

// The bytes of every block of size class c.
constexpr std::size_t blockSize(std::size_t c) { return (c + 1) * kGranule; }

struct Release {
    ~Release() {
        kept.closed = true;
        for (std::size_t c = 0; c < kClasses; ++c) {
            while (kept.count[c] != 0) {
                void* const block = kept.blocks[c][--kept.count[c]];
                poison(block, blockSize(c), false);
                ::operator delete(block);
            }
        }
        while (kept.storageCount != 0) storageSlot(kept, --kept.storageCount)->poisonKept(false);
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
    slot.poisonKept(true);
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
    if (c < kClasses && k.count[c] != 0) {
        // Only the object's own bytes: the rest of the block stays poisoned.
        void* const block = k.blocks[c][--k.count[c]];
        // Under AddressSanitizer the slot forgets the block: an object made
        // in it and lost would otherwise still look reachable to a leak check.
        if (TQ_TABLE_MEMORY_POISONED) k.blocks[c][k.count[c]] = nullptr;
        poison(block, size, false);
        return block;
    }
    // Every block of a class has the class's full size, whichever object
    // of the class it was first made for.
    return ::operator new(c < kClasses ? blockSize(c) : size);
}

void tqTable::operator delete(void* memory, std::size_t size) noexcept {
    if (memory == nullptr) return;
    const std::size_t c = classOf(size);
    Kept& k = thisThread();
    if (c < kClasses && !k.closed && k.count[c] < kKept) {
        releaseAtExit(k);
        poison(memory, blockSize(c), true);
        k.blocks[c][k.count[c]++] = memory;
        return;
    }
    ::operator delete(memory);
}

void tqTable::takeKeptStorage() noexcept {
    Kept& k = thisThread();
    if (k.storageCount == 0) return;
    Storage* slot = storageSlot(k, --k.storageCount);
    slot->poisonKept(false);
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

void tqReusedTables::start() noexcept {
    started = true;
    open = true;
}

void tqReusedTables::release() noexcept {
    open = false;
    while (tqTable* const table = take()) delete table;
}

#if TQ_TABLE_MEMORY_POISONED
namespace {
// A kept object's own buffers: of its name, its member list and the texts
// of its members (its own: the frame made the list its members again).
// Poisoned after, unpoisoned before the object itself, which holds them;
// the list is read while it is not poisoned.
void poisonTexts(const tqTable& table, bool hidden) noexcept {
    for (const tqField* member : table.fields) {
        if (member != nullptr) poison(member->value.text, hidden);
    }
}
void poisonBuffers(const tqTable& table, bool hidden) noexcept {
    if (hidden) poisonTexts(table, true);
    poison(table.tableName, hidden);
    poison(table.fields, hidden);
    if (!hidden) poisonTexts(table, false);
}
// The object's whole block, as its allocator gave it. A kept object is of a
// frame class, whose only base, tqTable, lies at the start of the block
// (read nothing of the object here: it may be poisoned).
void poisonObject(const tqTable& table, bool hidden) noexcept {
    poison(&table, __sanitizer_get_allocated_size(&table), hidden);
}
// The addresses of the buffers that poisonBuffers poisons, in a block of
// their own from malloc, which is not poisoned: LeakSanitizer skips an
// address that lies in poisoned memory, and finds the buffers through this
// block instead. Null when no block could be had.
void* recordBuffers(const tqTable& table) noexcept {
    void** const record = static_cast<void**>(std::calloc(table.fields.size() + 2, sizeof(void*)));
    if (record == nullptr) return nullptr;
    std::size_t n = 0;
    const auto add = [&](const void* buffer) {
        if (buffer != nullptr) record[n++] = const_cast<void*>(buffer);
    };
    add(ownBuffer(table.tableName));
    add(table.fields.data());
    for (const tqField* member : table.fields) {
        if (member != nullptr) add(ownBuffer(member->value.text));
    }
    return record;
}
}  // namespace

void tqReusedTables::hide(std::size_t i, const tqTable* table) noexcept {
    // Without the record a leak check would report the buffers of the
    // poisoned object as leaked: without one, the object is kept as it is.
    held[i] = recordBuffers(*table);
    if (held[i] == nullptr) return;
    poisonBuffers(*table, true);
    poisonObject(*table, true);
}

void tqReusedTables::show(std::size_t i, const tqTable* table) noexcept {
    poisonObject(*table, false);
    poisonBuffers(*table, false);
    std::free(std::exchange(held[i], nullptr));
    // Once handed out, the object is its user's: lost, it is a leak.
    objects[i] = nullptr;
}
#endif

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
