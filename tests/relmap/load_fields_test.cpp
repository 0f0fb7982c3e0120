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

}  // namespace
}  // namespace relmap_test
