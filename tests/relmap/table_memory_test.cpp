// Table objects made and dropped in bulk, by several threads, some dropped
// by another thread than the one that made them: every object is made
// whole (nothing of an earlier object in the same memory, or of the name,
// member list and member texts it takes over, shows through) and no two
// live objects share memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "relmap_fixture.h"

#if TQ_TABLE_MEMORY_POISONED
#include <sanitizer/asan_interface.h>
#include "kelvo_test/leak_check.h"
#endif

namespace relmap_test {
namespace {

// Sizes of table objects apart from the fixture's tables.
class WideTable : public ItemTable {
public:
    WideTable() : ItemTable(nullptr) {}
    char padding[700];
};

// A table class that hands its members' text buffers on to the thread's
// next object, as generated table classes do.
class TextsTable : public ItemTable {
public:
    TextsTable() : ItemTable(nullptr) { takeFieldTexts(); }
    ~TextsTable() override { keepFieldTexts({&id, &qty, &ref, &name, &note}); }
};

// A table class that names no table and lists no member.
class BareTable : public tqTable {
public:
    BareTable() : tqTable(nullptr) {}
};

// The object's own name and its own members, in column order.
bool ownNameAndMembers(const tqTable& t) {
    if (const auto* item = dynamic_cast<const ItemTable*>(&t)) {
        return t.tableName == String(u"rm_item") &&
               t.fields == std::vector<tqField*>{const_cast<tqField*>(&item->id), const_cast<tqField*>(&item->qty),
                                                 const_cast<tqField*>(&item->ref), const_cast<tqField*>(&item->name),
                                                 const_cast<tqField*>(&item->note)};
    }
    if (const auto* pair = dynamic_cast<const PairTable*>(&t)) {
        return t.tableName == String(u"rm_pair") &&
               t.fields == std::vector<tqField*>{const_cast<tqField*>(&pair->a), const_cast<tqField*>(&pair->b),
                                                 const_cast<tqField*>(&pair->val)};
    }
    return t.tableName.isEmpty() && t.fields.empty();
}

bool fresh(const tqTable& t) {
    if (!ownNameAndMembers(t)) return false;
    for (const tqField* f : t.fields) {
        if (f->isSet() || f->isChanged() || !f->getValue().text.isEmpty() || f->getValue().int64Value != 0) {
            return false;
        }
    }
    return true;
}

// What object i of a thread holds: its own text in text members, its own
// number in the others.
int64_t number(int thread, int i) { return thread * 100000 + i; }
String mark(int thread, int i) { return String::format(u"object %d of thread %d, long enough", i, thread); }

void fill(tqTable& t, int thread, int i) {
    for (tqField* f : t.fields) {
        if (f->type->getValueType() == tqorm::FT_TEXT) {
            f->setValue(mark(thread, i));
        } else {
            f->setValue(number(thread, i));
        }
    }
}

bool holds(const tqTable& t, int thread, int i) {
    for (const tqField* f : t.fields) {
        const bool text = f->type->getValueType() == tqorm::FT_TEXT;
        if (text ? f->getValue().text != mark(thread, i) : f->getValue().int64Value != number(thread, i)) {
            return false;
        }
    }
    return true;
}

TEST(TableMemory, EveryObjectIsMadeWhole) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    constexpr int kPage = 150;
    // Each thread drops what the thread before it made in the last round.
    std::vector<std::vector<std::unique_ptr<tqTable>>> handed(kThreads);
    std::vector<int> stale(kThreads, 0);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::vector<std::unique_ptr<tqTable>>> made(kThreads);
        std::vector<std::thread> threads;
        for (int k = 0; k < kThreads; ++k) {
            threads.emplace_back([&, k] {
                handed[(k + 1) % kThreads].clear();
                for (int i = 0; i < kPage; ++i) {
                    std::unique_ptr<tqTable> t;
                    if (i % 5 == 0) {
                        t = std::make_unique<ItemTable>(nullptr);
                    } else if (i % 5 == 1) {
                        t = std::make_unique<PairTable>(nullptr);
                    } else if (i % 5 == 2) {
                        t = std::make_unique<WideTable>();
                    } else if (i % 5 == 3) {
                        t = std::make_unique<TextsTable>();
                    } else {
                        t = std::make_unique<BareTable>();
                    }
                    if (t->database != nullptr || !fresh(*t)) ++stale[k];
                    fill(*t, k, i);
                    made[k].push_back(std::move(t));
                }
                for (int i = 0; i < kPage; ++i) {
                    if (!holds(*made[k][i], k, i) || !ownNameAndMembers(*made[k][i])) ++stale[k];
                }
                // Half of them dropped here, in bulk, the rest by the next thread.
                made[k].resize(kPage / 2);
            });
        }
        for (std::thread& t : threads) t.join();
        handed = std::move(made);
    }
    for (int k = 0; k < kThreads; ++k) EXPECT_EQ(0, stale[k]) << "thread " << k;
}

#if TQ_TABLE_MEMORY_POISONED
// Under AddressSanitizer the thread keeps a dropped object's memory as every
// build does, poisoned until a new object takes it.

// The memory of a dropped TextsTable that the thread keeps for its next one:
// the object's block, its member list and a member text of a kept size.
struct DroppedMemory {
    const void* object;
    const void* list;
    const void* text;
};
DroppedMemory dropOne() {
    auto* t = new TextsTable();
    t->name.setValue(String(u"a text of a size the thread keeps"));
    const DroppedMemory dropped{t, t->fields.data(), t->name.getValue().text.getBuffer()};
    delete t;
    return dropped;
}

TEST(TableMemory, KeptMemoryIsPoisonedUntilTakenAgain) {
    // A new thread keeps nothing yet: what its next object takes is what it
    // dropped last.
    std::thread([] {
        const DroppedMemory dropped = dropOne();
        EXPECT_TRUE(__asan_address_is_poisoned(dropped.object));
        EXPECT_TRUE(__asan_address_is_poisoned(dropped.list));
        EXPECT_TRUE(__asan_address_is_poisoned(dropped.text));

        auto* again = new TextsTable();
        EXPECT_EQ(again, dropped.object);
        EXPECT_EQ(__asan_region_is_poisoned(again, sizeof(TextsTable)), nullptr);
        EXPECT_EQ(again->fields.data(), dropped.list);
        EXPECT_EQ(__asan_region_is_poisoned(again->fields.data(), again->fields.capacity() * sizeof(tqField*)),
                  nullptr);
        const std::u16string& text = again->name.getValue().text.str();
        EXPECT_EQ(text.data(), dropped.text);
        EXPECT_EQ(__asan_region_is_poisoned(const_cast<char16_t*>(text.data()), text.capacity() * sizeof(char16_t)),
                  nullptr);
        delete again;
    }).join();
}

// A use of a dropped object's memory, still kept by the thread, is reported.
TEST(TableMemoryDeathTest, UseAfterDropIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        const void* DroppedMemory::*at;
    } cases[] = {{"object", &DroppedMemory::object}, {"member list", &DroppedMemory::list},
                 {"member text", &DroppedMemory::text}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(
            {
                const DroppedMemory dropped = dropOne();
                std::printf("%d\n", *static_cast<const volatile char*>(dropped.*c.at));
            },
            "use-after-poison");
    }
}

// Makes an object in memory the thread kept, gives it a text in a kept
// buffer and loses it: only the complement of its address, which points
// nowhere, is returned.
[[gnu::noinline]] uintptr_t makeAndLose() {
    auto* const t = new TextsTable();
    t->name.setValue(String(u"a text of a size the thread keeps"));
    return ~reinterpret_cast<uintptr_t>(t);
}

// A leak check run while the thread keeps dropped objects' memory (blocks,
// names, member lists, texts), as a host's harness or a fuzzer runs one
// between inputs, finds nothing; an object made in that memory and then
// lost is still a leak.
TEST(TableMemory, LeakCheckWhileMemoryIsKept) {
    {
        std::vector<std::unique_ptr<TextsTable>> page;
        for (int i = 0; i < 100; ++i) {
            page.push_back(std::make_unique<TextsTable>());
            page.back()->name.setValue(mark(0, i));
            page.back()->note.setValue(mark(1, i));
        }
    }
    EXPECT_FALSE(kelvo::test::leakReported());

    const uintptr_t lost = makeAndLose();
    EXPECT_TRUE(kelvo::test::leakReported());
    delete reinterpret_cast<TextsTable*>(~lost);
}
#endif

}  // namespace
}  // namespace relmap_test
