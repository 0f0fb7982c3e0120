#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/table_loading.h"
#include "corra/string.h"
#include "frame_tables.h"
#include "relmap/database.h"
#include "relmap/exception.h"

#if TQ_TABLE_MEMORY_POISONED
#include <sanitizer/asan_interface.h>
#include "kelvo_test/leak_check.h"
#endif

namespace {

using cpp::lang::String;
using kelvo::core::deleteTables;
using kelvo::core::loadTables;

// A page of objects made from `rows` as the loaders make them from the rows
// of a result (tqLoadTable), owned and dropped as theirs are.
template <class T>
tqLoadedTables<T> page(const std::vector<tqorm::tqRecord>& rows) {
    tqLoadedTables<T> tables;
    for (const tqorm::tqRecord& r : rows) tables.push_back(tqLoadTable<T>(tqReusedOf<T>(), r));
    return tables;
}

// A table object that counts the live objects and records, when it is
// deleted, its serial number and whether it was still listed in `watched`.
class Tracked : public frametest::tqTTestGroup {
public:
    Tracked() : serial(++made) { ++live; }
    ~Tracked() override {
        --live;
        deleted.push_back(serial);
        if (watched != nullptr) {
            stillListed.push_back(std::find(watched->begin(), watched->end(), this) != watched->end());
        }
    }

    const int serial;

    static int made;
    static int live;
    static std::vector<int> deleted;
    static std::vector<bool> stillListed;
    static const std::vector<Tracked*>* watched;
};
int Tracked::made = 0;
int Tracked::live = 0;
std::vector<int> Tracked::deleted;
std::vector<bool> Tracked::stillListed;
const std::vector<Tracked*>* Tracked::watched = nullptr;

class TableLoading : public ::testing::Test {
protected:
    void SetUp() override {
        Tracked::made = 0;
        Tracked::live = 0;
        Tracked::deleted.clear();
        Tracked::stillListed.clear();
        Tracked::watched = nullptr;
    }
    void TearDown() override { Tracked::watched = nullptr; }

    static tqorm::tqRecord row(const std::vector<String>& values) {
        tqorm::tqRecord r;
        for (const String& v : values) r.append(v);
        return r;
    }
    static tqorm::tqRecord groupRow(int n) {
        return row({String::toString(n), String::toString(100 + n), String::format(u"group %d", n),
                    String(u"about it"), String(u"1")});
    }
};

TEST_F(TableLoading, NoRowsEmptiesTheVectorWithoutDeleting) {
    Tracked* mine = new Tracked();
    std::vector<Tracked*> out{mine, nullptr};
    loadTables(std::vector<tqorm::tqRecord>(), out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(Tracked::live, 1);
    delete mine;
}

TEST_F(TableLoading, OneObjectPerRowInRowOrder) {
    Tracked* mine = new Tracked();
    std::vector<Tracked*> out{mine};
    loadTables({groupRow(1), groupRow(2), groupRow(3)}, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(Tracked::live, 4);  // the earlier object was dropped, not deleted
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Tracked& t = *out[i];
        EXPECT_EQ(t.database, nullptr);
        EXPECT_EQ(t.tableName, String(u"t_client_group"));
        EXPECT_EQ(t.f_client_group_id.getValue().int64Value, i + 1);
        EXPECT_EQ(t.f_account_id.getValue().int64Value, 101 + i);
        EXPECT_EQ(t.f_group.getValue().text, String::format(u"group %d", i + 1));
        EXPECT_EQ(t.f_description.getValue().text, String(u"about it"));
        EXPECT_EQ(t.f_default.getValue().intValue, 1);
        EXPECT_TRUE(t.f_default.isSet());
    }
    delete mine;
    deleteTables(out);
    EXPECT_EQ(Tracked::live, 0);
}

// A row that does not load stops the loading there: the objects of the rows
// before it stay in `out`, the failing one is released, no later row is made.
TEST_F(TableLoading, FailingRowKeepsTheObjectsBeforeIt) {
    const struct {
        const char* what;
        tqorm::tqRecord bad;
    } cases[] = {
        {"text in an integer column", row({u"3", u"not a number", u"g", u"d", u"0"})},
        {"too few values", row({u"3", u"103"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::vector<Tracked*> out;
        EXPECT_THROW(loadTables({groupRow(1), groupRow(2), c.bad, groupRow(4)}, out), tqorm::tqORMException);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0]->f_group.getValue().text, String(u"group 1"));
        EXPECT_EQ(out[1]->f_group.getValue().text, String(u"group 2"));
        EXPECT_EQ(Tracked::made, 3);
        EXPECT_EQ(Tracked::live, 2);
        deleteTables(out);
    }
}

TEST_F(TableLoading, DeleteTablesOnAnEmptyVector) {
    std::vector<Tracked*> none;
    deleteTables(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(TableLoading, DeleteTablesFromFirstToLastSkippingNulls) {
    std::vector<Tracked*> tables{new Tracked(), nullptr, new Tracked(), new Tracked(), nullptr};
    Tracked::watched = &tables;
    deleteTables(tables);
    EXPECT_TRUE(tables.empty());
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(Tracked::deleted, (std::vector<int>{1, 2, 3}));
    // Every pointer had left the vector before its object went.
    EXPECT_EQ(Tracked::stillListed, (std::vector<bool>{false, false, false}));
}

TEST_F(TableLoading, DeleteTablesThroughTheBaseClass) {
    std::vector<tqorm::tqTable*> tables{new Tracked(), new frametest::tqTTestBind(nullptr), new Tracked()};
    deleteTables(tables);
    EXPECT_TRUE(tables.empty());
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(Tracked::deleted, (std::vector<int>{1, 2}));
}

// A dropped object of a frame class may serve the thread's next rows of the
// class (where the thread keeps objects): whatever its user did to it, it
// comes back as what the default constructor makes, and loads as one.
TEST_F(TableLoading, ReusedObjectsAreNewObjects) {
    using frametest::tqTTestGroup;
    const frametest::tqTTestGroup fresh;
    std::vector<const tqTTestGroup*> dropped;
    {
        tqLoadedTables<tqTTestGroup> loaded = page<tqTTestGroup>({groupRow(1), groupRow(2), groupRow(3)});
        // Everything a user can change on a loaded object.
        tqTTestGroup& used = *loaded[0];
        used.tableName = String(u"t_other");
        used.fields.pop_back();
        used.fields.push_back(&used.f_group);
        used.database = reinterpret_cast<tqorm::tqDatabase*>(&used);
        used.f_client_group_id.flag = false;
        used.f_client_group_id.type = nullptr;
        used.f_account_id.setNull();
        used.f_group.setValue(String(std::u16string(300, u'x')));  // longer than a kept buffer
        used.f_default.setValue(5);
        loaded[1]->fields.clear();
        loaded[2]->tableName = String();
        for (const auto& t : loaded) dropped.push_back(t.get());
    }
    const tqLoadedTables<tqTTestGroup> next =
        page<tqTTestGroup>({row({u"9", u"109", u"g", u"", u"0"}), groupRow(5), groupRow(6), groupRow(7)});
    ASSERT_EQ(next.size(), 4u);
    std::size_t reused = 0;
    for (std::size_t i = 0; i < next.size(); ++i) {
        SCOPED_TRACE(i);
        const tqTTestGroup& t = *next[i];
        reused += std::count(dropped.begin(), dropped.end(), &t);
        EXPECT_EQ(t.database, nullptr);
        EXPECT_EQ(t.tableName, fresh.tableName);
        EXPECT_EQ(t.fields, (std::vector<tqorm::tqField*>{
                                const_cast<tqorm::tqField*>(&t.f_client_group_id), const_cast<tqorm::tqField*>(&t.f_account_id),
                                const_cast<tqorm::tqField*>(&t.f_group), const_cast<tqorm::tqField*>(&t.f_description),
                                const_cast<tqorm::tqField*>(&t.f_default)}));
        for (std::size_t k = 0; k < t.fields.size(); ++k) {
            const tqorm::tqField& member = *t.fields[k];
            EXPECT_TRUE(member.flag);
            EXPECT_EQ(member.type, fresh.fields[k]->type);
            EXPECT_TRUE(member.isSet());
            EXPECT_FALSE(member.isNull());
            EXPECT_FALSE(member.isChanged());
        }
    }
    // The first row's texts are shorter than what the object held before.
    EXPECT_EQ(next[0]->f_client_group_id.getValue().int64Value, 9);
    EXPECT_EQ(next[0]->f_account_id.getValue().int64Value, 109);
    EXPECT_EQ(next[0]->f_group.getValue().text, String(u"g"));
    EXPECT_EQ(next[0]->f_description.getValue().text, String());
    EXPECT_EQ(next[0]->f_description.getValue().int64Value, 0);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(next[i]->f_group.getValue().text, String::format(u"group %d", i + 4));
    // Where the thread keeps objects, the three dropped ones served again.
    if (tqReusedOf<tqTTestGroup>()->hasRoom()) {
        EXPECT_EQ(reused, 3u);
    }

    // A reused object left unloaded is a new one too.
    {
        tqLoadedTables<tqTTestGroup> one = page<tqTTestGroup>({groupRow(8)});
        one[0]->f_account_id.setValue(int64_t{1} << 40);
        one[0]->f_default.setValue(7);
        one[0]->f_description.setNull();
    }
    std::unique_ptr<tqTTestGroup, tqDropTable> spare(tqNewTable<tqTTestGroup>(tqReusedOf<tqTTestGroup>()));
    ASSERT_EQ(spare->fields.size(), fresh.fields.size());
    for (std::size_t k = 0; k < fresh.fields.size(); ++k) {
        SCOPED_TRACE(k);
        const tqorm::tqFieldValue& value = spare->fields[k]->getValue();
        const tqorm::tqFieldValue& made = fresh.fields[k]->getValue();
        EXPECT_EQ(value.state, made.state);
        EXPECT_EQ(value.intValue, made.intValue);
        EXPECT_EQ(value.int64Value, made.int64Value);
        EXPECT_EQ(value.text, made.text);
    }
}

// A kept object holds on to a text buffer of the size a row needs, but not
// to a long one's.
TEST_F(TableLoading, ReusedObjectsLetLongTextBuffersGo) {
    using frametest::tqTTestGroup;
    {
        tqLoadedTables<tqTTestGroup> one = page<tqTTestGroup>({groupRow(1)});
        one[0]->f_group.setValue(String(std::u16string(100, u'g')));
        one[0]->f_description.setValue(String(std::u16string(5000, u'd')));
    }
    tqorm::tqReusedTables* const reused = tqReusedOf<tqTTestGroup>();
    const bool keeps = reused->hasRoom();
    std::unique_ptr<tqTTestGroup, tqDropTable> spare(tqNewTable<tqTTestGroup>(reused));
    EXPECT_TRUE(spare->f_description.getValue().text.isEmpty());
    EXPECT_LT(spare->f_description.getValue().text.str().capacity(), 5000u);
    if (keeps) {
        EXPECT_GE(spare->f_group.getValue().text.str().capacity(), 100u);
    }
}

// Only objects of the frame class itself are kept: an object of a class
// derived from it, in a vector of the frame class, is deleted through its
// own destructor, whichever form holds it.
TEST_F(TableLoading, DerivedObjectsAreDeletedNotKept) {
    {
        tqLoadedTables<frametest::tqTTestGroup> owned;
        owned.emplace_back(new Tracked());
        owned.emplace_back(new frametest::tqTTestGroup());
        owned.emplace_back(new Tracked());
    }
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(Tracked::deleted, (std::vector<int>{1, 2}));

    std::vector<frametest::tqTTestGroup*> raw{new Tracked(), new frametest::tqTTestGroup()};
    deleteTables(raw);
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(Tracked::deleted, (std::vector<int>{1, 2, 3}));
}

#if TQ_TABLE_MEMORY_POISONED
// Under AddressSanitizer the thread keeps a page's objects whole as every
// build does, each poisoned with the buffers of its name, member list and
// member texts until the loaders take it again; a use of one meanwhile is
// reported.

// The object of a page of one row, dropped and kept whole: its block and
// the buffers it holds on to.
struct KeptObject {
    const void* object;
    const void* name;
    const void* list;
    const void* text;
};
KeptObject dropOne(const tqorm::tqRecord& row) {
    tqLoadedTables<frametest::tqTTestGroup> loaded = page<frametest::tqTTestGroup>({row});
    const frametest::tqTTestGroup& t = *loaded[0];
    return {&t, t.tableName.getBuffer(), t.fields.data(), t.f_description.getValue().text.getBuffer()};
}

TEST_F(TableLoading, KeptObjectsArePoisonedUntilTakenAgain) {
    // A new thread keeps nothing yet: its next object is the one it dropped.
    std::thread([] {
        const KeptObject kept = dropOne(groupRow(1));
        for (const void* at : {kept.object, kept.name, kept.list, kept.text}) {
            EXPECT_TRUE(__asan_address_is_poisoned(at));
        }
        std::unique_ptr<frametest::tqTTestGroup, tqDropTable> again(
            tqNewTable<frametest::tqTTestGroup>(tqReusedOf<frametest::tqTTestGroup>()));
        ASSERT_EQ(again.get(), kept.object);
        EXPECT_EQ(__asan_region_is_poisoned(again.get(), sizeof(frametest::tqTTestGroup)), nullptr);
        EXPECT_EQ(again->tableName.getBuffer(), kept.name);
        EXPECT_EQ(again->fields.data(), kept.list);
        EXPECT_EQ(again->f_description.getValue().text.getBuffer(), kept.text);
        for (const void* at : {kept.name, kept.list, kept.text}) {
            EXPECT_FALSE(__asan_address_is_poisoned(at));
        }
    }).join();
}

using TableLoadingDeathTest = TableLoading;
TEST_F(TableLoadingDeathTest, UseOfAKeptObjectIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        const void* KeptObject::*at;
    } cases[] = {{"object", &KeptObject::object}, {"name", &KeptObject::name}, {"member list", &KeptObject::list},
                 {"member text", &KeptObject::text}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(
            {
                const KeptObject kept = dropOne(groupRow(1));
                std::printf("%d\n", *static_cast<const volatile char*>(kept.*c.at));
            },
            "use-after-poison");
    }
}

// Takes an object of the class from the thread's kept ones, gives it a text
// and loses it: only the complement of its address, which points nowhere,
// is returned.
[[gnu::noinline]] uintptr_t takeAndLose() {
    auto* const table = tqNewTable<frametest::tqTTestGroup>(tqReusedOf<frametest::tqTTestGroup>());
    table->f_description.setValue(String(u"the text of a lost object"));
    return ~reinterpret_cast<uintptr_t>(table);
}

// A leak check run while the thread keeps objects, as a host's harness or a
// fuzzer runs one between inputs, finds nothing: neither the objects kept
// whole nor the names, member lists and texts kept from the objects beyond
// them. An object taken again and then lost by its user is still a leak.
TEST_F(TableLoading, LeakCheckWhileObjectsAreKept) {
    using frametest::tqTTestGroup;
    std::vector<tqorm::tqRecord> rows;
    for (int i = 0; i < 100; ++i) {
        rows.push_back(row({String::toString(i), String::toString(100 + i), String::format(u"group number %d", i),
                            String::format(u"what group %d is about", i), String(u"0")}));
    }
    for (int p = 0; p < 3; ++p) page<tqTTestGroup>(rows);
    const std::size_t kept = tqReusedOf<tqTTestGroup>()->count;
    ASSERT_GT(kept, 0u);
    EXPECT_FALSE(kelvo::test::leakReported());

    const uintptr_t lost = takeAndLose();
    ASSERT_EQ(tqReusedOf<tqTTestGroup>()->count, kept - 1);
    EXPECT_TRUE(kelvo::test::leakReported());
    tqDropTable()(reinterpret_cast<tqTTestGroup*>(~lost));
}
#endif

// Pages loaded and dropped by several threads at once, some dropped by
// another thread than the one that loaded them: each object reads its own
// row, and no object is in two live pages.
TEST_F(TableLoading, PagesAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kPages = 200;
    std::vector<tqorm::tqRecord> rows;
    for (int i = 0; i < 70; ++i) rows.push_back(groupRow(i));
    std::mutex handOver;
    std::vector<tqLoadedTables<frametest::tqTTestGroup>> toDrop;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n) {
        threads.emplace_back([&, n] {
            for (int p = 0; p < kPages; ++p) {
                const std::size_t first = static_cast<std::size_t>((n * 7 + p) % 20);
                const std::vector<tqorm::tqRecord> slice(rows.begin() + first, rows.begin() + first + 50);
                tqLoadedTables<frametest::tqTTestGroup> loaded = page<frametest::tqTTestGroup>(slice);
                for (std::size_t i = 0; i < loaded.size(); ++i) {
                    const int id = static_cast<int>(first + i);
                    if (loaded[i]->f_client_group_id.getValue().int64Value != id ||
                        loaded[i]->f_group.getValue().text != String::format(u"group %d", id)) {
                        ++failures;
                    }
                }
                // Every other page goes to whichever thread drops next.
                std::lock_guard<std::mutex> lock(handOver);
                if (p % 2 == 0) {
                    toDrop.push_back(std::move(loaded));
                } else if (!toDrop.empty()) {
                    toDrop.pop_back();
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    std::vector<const void*> live;
    for (const auto& page : toDrop) {
        for (const auto& t : page) live.push_back(t.get());
    }
    std::sort(live.begin(), live.end());
    EXPECT_EQ(std::adjacent_find(live.begin(), live.end()), live.end());
}

}  // namespace
