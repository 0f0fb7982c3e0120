// tqLoadFields: a partial select's rows read back through the members that
// named its columns, also across a join, and refused whole when they do not
// fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;

class LoadFields : public RelmapDb {};

// The members of two objects, in an order unlike either table's, take the
// values of the select that listed them; members not listed stay unset.
TEST_F(LoadFields, ThePartialSelectOfAJoinReadsBackByMember) {
    const int64_t id = addItem(u"disk", 12, 40);
    addItem(u"spare", 3);
    PairTable pairRow(db());
    pairRow.a.setValue(id);
    pairRow.b.setValue(int64_t{9});
    pairRow.val.setValue(u"tape");
    pairRow.insert();

    ItemTable item(nullptr);
    PairTable pair(nullptr);
    tqSelect select;
    select.addSource(item);
    select.addSource(pair);
    select.fields = {&pair.val, &item.name, &item.ref, &pair.b, &item.qty};
    select.condition = tqRawExpr(item.id == pair.a);
    const std::vector<tqRecord> rows = rowsOf(select);
    ASSERT_EQ(1u, rows.size());

    tqLoadFields(rows.front(), select.fields);
    EXPECT_EQ("tape", u8(pair.val.getValue().text));
    EXPECT_EQ("disk", u8(item.name.getValue().text));
    EXPECT_EQ(40, item.ref.getValue().int64Value);
    EXPECT_EQ(9, pair.b.getValue().int64Value);
    EXPECT_EQ(12, item.qty.getValue().intValue);
    for (const tqField* f : select.fields) {
        EXPECT_TRUE(f->isSet());
        EXPECT_FALSE(f->isChanged());
    }
    for (const tqField* f : {&item.id, &item.note, &pair.a}) EXPECT_FALSE(f->isSet());

    // A NULL value reads as NULL, and a second row replaces the first.
    select.condition = tqRawExpr(item.name == String(u"spare"));
    select.fields = {&item.ref, &item.qty};
    tqLoadFields(rowsOf(select).front(), select.fields);
    EXPECT_TRUE(item.ref.isNull());
    EXPECT_EQ(0, item.ref.getValue().int64Value);
    EXPECT_EQ(3, item.qty.getValue().intValue);
}

// A row of another size, a value its member's column cannot hold and a null
// member are refused, and no member changes.
TEST(LoadFieldsRefused, RowsThatDoNotFitChangeNothing) {
    ItemTable item(nullptr);
    item.qty.setValue(5);
    item.name.setValue(u"kept");
    const std::vector<tqField*> members{&item.name, &item.qty};
    tqRecord shortRow;
    shortRow.append(u"a");
    tqRecord badNumber;
    badNumber.append(u"b");
    badNumber.append(u"many");
    tqRecord outOfRange;
    outOfRange.append(u"c");
    outOfRange.append(u"2147483648");
    const struct {
        const char* label;
        const tqRecord& row;
        std::vector<tqField*> members;
        int errorId;
    } cases[] = {
        {"one value for two members", shortRow, members, TQ_ERR_USAGE},
        {"a text for an integer", badNumber, members, TQ_ERR_BAD_VALUE},
        {"a number beyond int32", outOfRange, members, TQ_ERR_BAD_VALUE},
        {"a null member", badNumber, {&item.name, nullptr}, TQ_ERR_USAGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto e = ormError([&] { tqLoadFields(c.row, c.members); });
        if (e) {
            EXPECT_EQ(c.errorId, e->getErrorId());
        }
        EXPECT_EQ("kept", u8(item.name.getValue().text));
        EXPECT_EQ(5, item.qty.getValue().intValue);
        EXPECT_TRUE(item.qty.isChanged());
    }
}

// A result read by position: its rows in order, out of order and again,
// values as texts and numbers (NULL as "NULL" and 0), loaded into members;
// a row or value past the end is refused. A moved result takes its rows
// along; a statement without rows leaves an empty result.
TEST_F(LoadFields, AResultIsReadByPosition) {
    addItem(u"a", 1, 10);
    addItem(u"b", 2);
    addItem(u"c", 3, 30);
    ItemTable item(nullptr);
    tqSelect select;
    select.addSource(item);
    select.fields = {&item.name, &item.ref, &item.qty};
    select.orderBy.push_back({true, &item.name});
    tqResult result;
    EXPECT_EQ(3, db()->execute(select, result));
    ASSERT_EQ(3u, result.size());
    EXPECT_EQ(3u, result.columns());
    const char* const names[] = {"a", "b", "c"};
    const char* const refs[] = {"10", "NULL", "30"};
    for (const std::size_t i : {0, 1, 2, 2, 0, 1, 1, 0}) {
        SCOPED_TRACE(i);
        const tqResultRow row = result.row(i);
        EXPECT_EQ(3u, row.size());
        EXPECT_EQ(names[i], u8(row.toString(0)));
        EXPECT_EQ(refs[i], u8(row.toString(1)));
        EXPECT_EQ(i == 1, row.isNull(1));
        EXPECT_EQ(i == 1 ? 0 : (i + 1) * 10, row.toInt64(1));
        EXPECT_EQ(static_cast<int64_t>(i + 1), row.toInt64(2));
        EXPECT_EQ(TQ_ERR_USAGE, ormError([&] { row.isNull(3); })->getErrorId());
    }
    EXPECT_EQ(TQ_ERR_BAD_VALUE, ormError([&] { result.row(0).toInt64(0); })->getErrorId());
    EXPECT_EQ(TQ_ERR_USAGE, ormError([&] { result.row(3); })->getErrorId());

    tqLoadFields(result.row(2), select.fields);
    EXPECT_EQ("c", u8(item.name.getValue().text));
    EXPECT_EQ(30, item.ref.getValue().int64Value);
    EXPECT_EQ(3, item.qty.getValue().intValue);
    for (const tqField* f : select.fields) {
        EXPECT_TRUE(f->isSet());
        EXPECT_FALSE(f->isChanged());
    }

    tqResult moved(std::move(result));
    EXPECT_EQ(0u, result.size());
    ASSERT_EQ(3u, moved.size());
    EXPECT_EQ("b", u8(moved.row(1).toString(0)));
    EXPECT_EQ(3, db()->execute(String(u"UPDATE rm_item SET qty = qty + 1"), moved));
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(0u, moved.columns());
    EXPECT_EQ(TQ_ERR_USAGE, ormError([&] { moved.row(0); })->getErrorId());
}

// A result row loads as the record of the same values does: the same
// values in the members afterwards, or the same refusal, which changes no
// member.
TEST_F(LoadFields, AResultRowLoadsAsTheRecordOfItsValues) {
    const struct {
        const char* values;  // name, qty (32 bits), ref (64 bits)
        int errorId;         // 0: loads
    } cases[] = {
        {"'plain', 7, 12345678901234", 0},
        {"'', '007', '+12'", 0},
        {"NULL, -2147483648, NULL", 0},
        {"'\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \\'q\\'', 0, -9223372036854775808", 0},
        {"'b', 'many', 1", TQ_ERR_BAD_VALUE},
        {"'c', 2147483648, 1", TQ_ERR_BAD_VALUE},
        {"'d', 1, '9223372036854775808'", TQ_ERR_BAD_VALUE},
        {"'e', 1", TQ_ERR_USAGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        const String sql = u16(std::string("SELECT ") + c.values);
        std::vector<tqRecord> records;
        db()->execute(sql, &records);
        tqResult result;
        db()->execute(sql, result);
        ASSERT_EQ(1u, records.size());
        ASSERT_EQ(1u, result.size());

        ItemTable fromRecord(nullptr);
        ItemTable fromResult(nullptr);
        for (ItemTable* t : {&fromRecord, &fromResult}) {
            t->name.setValue(u"kept");
            t->qty.setValue(5);
        }
        const auto load = [](ItemTable& t, auto&& row) { tqLoadFields(row, {&t.name, &t.qty, &t.ref}); };
        if (c.errorId != 0) {
            EXPECT_EQ(c.errorId, ormError([&] { load(fromRecord, records.front()); })->getErrorId());
            EXPECT_EQ(c.errorId, ormError([&] { load(fromResult, result.row(0)); })->getErrorId());
        } else {
            load(fromRecord, records.front());
            load(fromResult, result.row(0));
        }
        for (std::size_t k = 0; k < fromRecord.fields.size(); ++k) {
            SCOPED_TRACE(k);
            const tqFieldValue& a = fromRecord.fields[k]->getValue();
            const tqFieldValue& b = fromResult.fields[k]->getValue();
            EXPECT_EQ(a.state, b.state);
            EXPECT_EQ(a.intValue, b.intValue);
            EXPECT_EQ(a.int64Value, b.int64Value);
            EXPECT_EQ(u8(a.text), u8(b.text));
        }
        if (c.errorId != 0) {
            EXPECT_EQ("kept", u8(fromResult.name.getValue().text));
        }
    }
}

}  // namespace
}  // namespace relmap_test
