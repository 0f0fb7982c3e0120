#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "corra/string.h"
#include "frame_tables.h"
#include "relmap/database.h"
#include "relmap/exception.h"
#include "relmap/field.h"
#include "relmap/table.h"

namespace {

using cpp::lang::String;
using frametest::tqTTestBind;
using frametest::tqTTestBuild;
using frametest::tqTTestGroup;

// The frame only stores the database pointer; any address serves.
tqorm::tqDatabase* const kDatabase = reinterpret_cast<tqorm::tqDatabase*>(0x1000);

// What a column line says, taken from the same column table the class was
// declared from.
struct ColumnLine {
    const char16_t* name;
    const char16_t* defaultText;
    int32_t length;
    int32_t code;
};
#define FRAMETEST_LINE(name, defaultText, length, code) {u"" #name, u"" defaultText, length, code},
const ColumnLine kGroupLines[] = {FRAMETEST_GROUP_COLUMNS(FRAMETEST_LINE)};
const ColumnLine kBindLines[] = {FRAMETEST_BIND_COLUMNS(FRAMETEST_LINE)};
#undef FRAMETEST_LINE

#define FRAMETEST_GROUP_MEMBER(name, defaultText, length, code) &tqTTestGroup::name,
tqorm::tqField tqTTestGroup::*const kGroupMembers[] = {FRAMETEST_GROUP_COLUMNS(FRAMETEST_GROUP_MEMBER)};
#undef FRAMETEST_GROUP_MEMBER
#define FRAMETEST_BIND_MEMBER(name, defaultText, length, code) &tqTTestBind::name,
tqorm::tqField tqTTestBind::*const kBindMembers[] = {FRAMETEST_BIND_COLUMNS(FRAMETEST_BIND_MEMBER)};
#undef FRAMETEST_BIND_MEMBER

// A new object: entry k of fields is member k, bound to the definition of
// line k, flag true and nothing set, whatever the column's default.
template <class T, std::size_t N>
void expectFreshlyBound(T& table, const String& tableName, const ColumnLine (&lines)[N],
                        tqorm::tqField T::*const (&members)[N]) {
    EXPECT_EQ(table.tableName, tableName);
    EXPECT_EQ(table.getTableName(), tableName);
    ASSERT_EQ(table.fields.size(), N);
    for (std::size_t k = 0; k < N; ++k) {
        SCOPED_TRACE(String(lines[k].name).toUtf8());
        tqorm::tqField& member = table.*members[k];
        EXPECT_EQ(table.fields[k], &member);
        EXPECT_TRUE(member.flag);
        EXPECT_FALSE(member.isSet());
        EXPECT_FALSE(member.isNull());
        EXPECT_TRUE(member.getValue().text.isEmpty());
        ASSERT_NE(member.type, nullptr);
        EXPECT_EQ(member.type->getTableName(), tableName);
        EXPECT_EQ(member.type->getColumnName(), String(lines[k].name));
        EXPECT_EQ(member.type->getDefault(), String(lines[k].defaultText));
        EXPECT_EQ(member.type->getLength(), lines[k].length);
        EXPECT_EQ(member.type->getCode(), lines[k].code);
        EXPECT_EQ(member.type->hasDefault(), !member.type->getDefault().isEmpty());
    }
}

TEST(TableFrame, DefaultFormBindsEveryColumnInOrder) {
    tqTTestGroup group;
    EXPECT_EQ(group.database, nullptr);
    expectFreshlyBound(group, u"t_client_group", kGroupLines, kGroupMembers);
}

TEST(TableFrame, DatabaseFormKeepsItsDatabase) {
    tqTTestGroup group(kDatabase);
    EXPECT_EQ(group.database, kDatabase);
    expectFreshlyBound(group, u"t_client_group", kGroupLines, kGroupMembers);

    tqTTestBind bind(kDatabase);
    EXPECT_EQ(bind.database, kDatabase);
    expectFreshlyBound(bind, u"t_user_client", kBindLines, kBindMembers);

    tqTTestBind unbound(nullptr);
    EXPECT_EQ(unbound.database, nullptr);
    expectFreshlyBound(unbound, u"t_user_client", kBindLines, kBindMembers);
}

TEST(TableFrame, ObjectsOfAClassShareOneDefinitionPerColumn) {
    tqTTestGroup first;
    tqTTestGroup second(kDatabase);
    ASSERT_EQ(first.fields.size(), second.fields.size());
    for (std::size_t k = 0; k < first.fields.size(); ++k) {
        EXPECT_NE(first.fields[k], second.fields[k]);
        EXPECT_EQ(first.fields[k]->type, second.fields[k]->type);
    }
    // A value set on one object stays in that object.
    first.f_group.setValue(u"mine");
    EXPECT_FALSE(second.f_group.isSet());
}

// The only test that constructs tqTTestBuild: its builds are counted from
// the start of the program.
TEST(TableFrame, BuildsEachDefinitionOnceAndRetriesOneThatFailed) {
    // Loading and registering the class built nothing.
    EXPECT_EQ(frametest::builds[0], 0);
    EXPECT_EQ(frametest::builds[1], 0);
    EXPECT_EQ(frametest::builds[2], 0);

    // The middle column's code is invalid: building it raises, the exception
    // leaves the constructor as relmap raised it, and the first column stays
    // built.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            tqTTestBuild failing;
            ADD_FAILURE() << "constructed with an invalid type code";
        } catch (const tqorm::tqORMException& e) {
            EXPECT_EQ(e.getErrorId(), tqorm::TQ_ERR_USAGE);
        }
        EXPECT_EQ(frametest::builds[0], 1);
        EXPECT_EQ(frametest::builds[1], attempt);
        EXPECT_EQ(frametest::builds[2], 0);
    }

    frametest::middleCode = tqorm::FT_TEXT;
    tqTTestBuild first;
    EXPECT_EQ(frametest::builds[0], 1);
    EXPECT_EQ(frametest::builds[1], 3);
    EXPECT_EQ(frametest::builds[2], 1);
    ASSERT_EQ(first.fields.size(), 3u);
    EXPECT_EQ(first.f_middle.type->getCode(), tqorm::FT_TEXT);

    tqTTestBuild second(kDatabase);
    EXPECT_EQ(frametest::builds[0], 1);
    EXPECT_EQ(frametest::builds[1], 3);
    EXPECT_EQ(frametest::builds[2], 1);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(first.fields[k]->type, second.fields[k]->type);
}

TEST(TableFrame, CopyAssigningAMemberCopiesItsDefinitionAndValue) {
    tqTTestGroup source;
    source.f_group.setValue(u"backup");
    tqorm::tqField copy;
    copy = source.f_group;
    EXPECT_EQ(copy.type, source.f_group.type);
    EXPECT_TRUE(copy.isSet());
    EXPECT_EQ(copy.getValue().text, String(u"backup"));

    // Between two objects the member keeps pointing at the same shared
    // definition, and the target's fields entry still points at the target.
    tqTTestGroup target;
    target.f_group = source.f_group;
    EXPECT_EQ(target.f_group.type, source.f_group.type);
    EXPECT_EQ(target.fields[2], &target.f_group);
    EXPECT_EQ(target.getFieldString2(), String(u"backup"));
}

// Objects made after others were dropped, of their class and of another,
// on the heap and on the stack, are as new: their members take over the
// dropped ones' text buffers but hold nothing of their values, and a value
// loaded into them is that value alone.
TEST(TableFrame, ObjectsAfterDroppedOnesAreNew) {
    const String longText(u"a text long enough to need a buffer of its own, and then some");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            std::vector<std::unique_ptr<tqorm::tqTable>> dropped;
            for (int i = 0; i < 20; ++i) {
                auto group = std::make_unique<tqTTestGroup>();
                group->f_client_group_id.setValue(int64_t{1234567890123} + i);
                group->f_group.setValue(longText + String::toString(i));
                group->f_description.setValue(longText);
                group->f_default.setNull();
                dropped.push_back(std::move(group));
                auto bind = std::make_unique<tqTTestBind>(nullptr);
                bind->f_note.setValue(longText);
                dropped.push_back(std::move(bind));
            }
        }
        tqTTestBind bind(nullptr);
        expectFreshlyBound(bind, u"t_user_client", kBindLines, kBindMembers);
        auto group = std::make_unique<tqTTestGroup>();
        expectFreshlyBound(*group, u"t_client_group", kGroupLines, kGroupMembers);

        tqorm::tqRecord row;
        for (const char16_t* value : {u"7", u"8", u"g", u"", u"1"}) row.append(value);
        group->loadRecord(row);
        EXPECT_EQ(group->f_client_group_id.getValue().text, String(u"7"));
        EXPECT_EQ(group->f_group.getValue().text, String(u"g"));
        EXPECT_TRUE(group->f_description.getValue().text.isEmpty());
        EXPECT_EQ(group->f_default.getValue().intValue, 1);
        for (const tqorm::tqField* f : group->fields) {
            EXPECT_TRUE(f->isSet());
            EXPECT_FALSE(f->isNull());
            EXPECT_FALSE(f->isChanged());
        }
    }
}

// A class derived from a frame class, with a member of its own listed in
// `fields` after the frame's.
class WithOwnMember : public tqTTestGroup {
public:
    WithOwnMember() {
        static const tqorm::tqFieldType extra(u"t_client_group", u"f_extra", u"", 300, tqorm::FT_TEXT);
        f_extra.type = &extra;
        fields.push_back(&f_extra);
    }
    tqorm::tqField f_extra;
};

// Its own member is destroyed before the frame's destructor runs, which
// must then leave it alone, whatever text it held: short, of a size whose
// buffer the frame hands on (8 to 256 units), or longer.
TEST(TableFrame, DerivedObjectWithAMemberOfItsOwnIsDestroyedWhole) {
    for (const std::size_t length : {std::size_t{3}, std::size_t{8}, std::size_t{100}, std::size_t{256},
                                     std::size_t{257}}) {
        SCOPED_TRACE(length);
        const String text(std::u16string(length, u'x'));
        for (int round = 0; round < 3; ++round) {
            std::vector<std::unique_ptr<tqorm::tqTable>> dropped;
            for (int i = 0; i < 10; ++i) {
                auto derived = std::make_unique<WithOwnMember>();
                derived->f_extra.setValue(text);
                if (i % 2 == 0) derived->f_group.setValue(text);
                dropped.push_back(std::move(derived));
            }
        }
        // The objects made next, of either class, are new.
        WithOwnMember derived;
        EXPECT_TRUE(derived.f_extra.getValue().text.isEmpty());
        ASSERT_EQ(derived.fields.size(), 6u);
        EXPECT_EQ(derived.fields[5], &derived.f_extra);
        auto group = std::make_unique<tqTTestGroup>();
        expectFreshlyBound(*group, u"t_client_group", kGroupLines, kGroupMembers);
    }
}

TEST(TableFrame, BareBaseHasNoNameAndNoColumns) {
    tqorm::tqTable bare(nullptr);
    EXPECT_TRUE(bare.getTableName().isEmpty());
    EXPECT_TRUE(bare.fields.empty());
}

TEST(TableFrame, FieldStringKReadsMemberK) {
    using Getter = String (tqorm::tqTable::*)() const;
    const struct {
        std::size_t k;
        Getter get;
    } getters[] = {{1, &tqorm::tqTable::getFieldString1},
                   {2, &tqorm::tqTable::getFieldString2},
                   {3, &tqorm::tqTable::getFieldString3},
                   {4, &tqorm::tqTable::getFieldString4}};

    tqTTestGroup group;
    for (const auto& g : getters) EXPECT_EQ((group.*g.get)(), String()) << "member " << g.k;

    tqorm::tqRecord row;
    const String values[] = {u"10", u"20", u"name", u"text", u"1"};
    for (const String& v : values) row.append(v);
    group.loadRecord(row);
    for (const auto& g : getters) EXPECT_EQ((group.*g.get)(), values[g.k]) << "member " << g.k;
}

}  // namespace
