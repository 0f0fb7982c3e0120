#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/table_loading.h"
#include "corra/string.h"
#include "frame_tables.h"
#include "relmap/database.h"
#include "relmap/exception.h"

namespace {

using cpp::lang::String;
using kelvo::core::deleteTables;
using kelvo::core::loadTables;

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

// The owning form: the objects of the rows, in row order, go with the
// vector; a row that does not load releases every object made before it.
TEST_F(TableLoading, LoadedTablesOwnTheirObjects) {
    {
        const tqLoadedTables<Tracked> loaded = tqLoadTables<Tracked>({groupRow(1), groupRow(2), groupRow(3)});
        ASSERT_EQ(loaded.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded[i]->f_group.getValue().text, String::format(u"group %d", i + 1));
        EXPECT_EQ(Tracked::live, 3);
    }
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_TRUE(tqLoadTables<Tracked>(std::vector<tqorm::tqRecord>()).empty());

    SetUp();
    EXPECT_THROW(tqLoadTables<Tracked>({groupRow(1), groupRow(2), row({u"3", u"not a number", u"g", u"d", u"0"}),
                                        groupRow(4)}),
                 tqorm::tqORMException);
    EXPECT_EQ(Tracked::made, 3);  // no object for the row after the failing one
    EXPECT_EQ(Tracked::live, 0);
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

}  // namespace
