// Shared pieces of the relmap tests: four small table classes written by hand
// as the schema generator would write them, the process's database, and a
// fixture that gives every test fresh, empty tables.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corra/string.h"
#include "kelvo_test/database.h"
#include "relmap/relmap.h"

namespace relmap_test {

using cpp::lang::String;
using tqorm::tqField;
using tqorm::tqFieldType;
using tqorm::tqTable;

// rm_item: generated int64 key, int32 with default, nullable int64,
// text(255), long text.
class ItemTable : public tqTable {
public:
    explicit ItemTable(tqorm::tqDatabase* db) : tqTable(db) {
        static const tqFieldType tId(u"rm_item", u"id", u"", 0, 0xA2);
        static const tqFieldType tQty(u"rm_item", u"qty", u"7", 0, 0x11);
        static const tqFieldType tRef(u"rm_item", u"ref", u"", 0, 0x42);
        static const tqFieldType tName(u"rm_item", u"name", u"", 255, 0x03);
        static const tqFieldType tNote(u"rm_item", u"note", u"", 0, 0x03);
        tableName = u"rm_item";
        id.type = &tId;
        qty.type = &tQty;
        ref.type = &tRef;
        name.type = &tName;
        note.type = &tNote;
        fields = {&id, &qty, &ref, &name, &note};
    }
    tqField id, qty, ref, name, note;
};

// rm_pair: a two-column key.
class PairTable : public tqTable {
public:
    explicit PairTable(tqorm::tqDatabase* db) : tqTable(db) {
        static const tqFieldType tA(u"rm_pair", u"a", u"", 0, 0x82);
        static const tqFieldType tB(u"rm_pair", u"b", u"", 0, 0x82);
        static const tqFieldType tVal(u"rm_pair", u"val", u"", 64, 0x03);
        tableName = u"rm_pair";
        a.type = &tA;
        b.type = &tB;
        val.type = &tVal;
        fields = {&a, &b, &val};
    }
    tqField a, b, val;
};

// rm_named: a text key.
class NamedTable : public tqTable {
public:
    explicit NamedTable(tqorm::tqDatabase* db) : tqTable(db) {
        static const tqFieldType tCode(u"rm_named", u"code", u"", 64, 0x83);
        static const tqFieldType tTitle(u"rm_named", u"title", u"", 255, 0x03);
        static const tqFieldType tNum(u"rm_named", u"num", u"", 0, 0x41);
        tableName = u"rm_named";
        code.type = &tCode;
        title.type = &tTitle;
        num.type = &tNum;
        fields = {&code, &title, &num};
    }
    tqField code, title, num;
};

// rm_second: the generated key is the second column.
class SecondTable : public tqTable {
public:
    explicit SecondTable(tqorm::tqDatabase* db) : tqTable(db) {
        static const tqFieldType tLabel(u"rm_second", u"label", u"", 64, 0x03);
        static const tqFieldType tId(u"rm_second", u"id", u"", 0, 0xA2);
        static const tqFieldType tAmount(u"rm_second", u"amount", u"0", 0, 0x12);
        tableName = u"rm_second";
        label.type = &tLabel;
        id.type = &tId;
        amount.type = &tAmount;
        fields = {&label, &id, &amount};
    }
    tqField label, id, amount;
};

// The process's database, created on first use with this executable's
// connection text. Tests that need the process without a database delete it;
// the next call creates it again. Deleted when all tests have run.
tqorm::tqDatabase* db();

// Runs f and gives the tqORMException it raised; a test failure when it
// raised none.
template <typename F>
std::optional<tqorm::tqORMException> ormError(F&& f) {
    try {
        f();
    } catch (const tqorm::tqORMException& e) {
        return e;
    }
    ADD_FAILURE() << "no tqORMException was raised";
    return std::nullopt;
}

inline std::string u8(const String& s) { return s.toUtf8(); }
inline String u16(const std::string& s) { return String::fromUtf8(s); }
using kelvo::test::hex;
using kelvo::test::scalar;
// Every row of the statement, read through the layer.
std::vector<tqorm::tqRecord> rowsOf(const tqorm::tqSQL& sql);
// Column 0 of every row, as text.
std::vector<std::string> firstColumn(const std::vector<tqorm::tqRecord>& rows);

// Inserts an rm_item row from the given values through the layer; returns its key.
int64_t addItem(const String& name, int32_t qty, std::optional<int64_t> ref = std::nullopt);

// Every test starts with empty rm_item, rm_pair, rm_named and rm_second
// tables (InnoDB, utf8mb4).
class RelmapDb : public ::testing::Test {
protected:
    void SetUp() override;
};

}  // namespace relmap_test
