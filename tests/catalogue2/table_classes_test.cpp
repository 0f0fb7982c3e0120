#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "corra/string.h"
#include "expected_catalogue.h"
#include "relmap/field.h"
#include "relmap/table.h"
#include "schema/schema_generator.h"
#include "schema/tape_tables.h"

namespace {

using catalogue2::ExpectedClass;
using cpp::lang::String;

static_assert(!std::is_default_constructible_v<tqorm::tqTTapeInfo>, "tapes have the database form only");

// The classes only store the database pointer; any address serves.
tqorm::tqDatabase* const kDatabase = reinterpret_cast<tqorm::tqDatabase*>(0x1000);

// A new object: its table's name, and entry k of fields is member k, bound to
// the definition of column k, flag true, empty text, nothing set.
void expectFreshObject(const ExpectedClass& c, const tqorm::tqTable& table) {
    const String tableName = String::fromUtf8(c.table);
    EXPECT_EQ(table.tableName, tableName);
    ASSERT_EQ(table.fields.size(), c.columns.size());
    const std::vector<const tqorm::tqField*> members = c.members(table);
    ASSERT_EQ(members.size(), c.columns.size());
    for (std::size_t k = 0; k < c.columns.size(); ++k) {
        const catalogue2::ExpectedColumn& column = c.columns[k];
        SCOPED_TRACE(column.name);
        EXPECT_EQ(table.fields[k], members[k]) << "fields[" << k << "] is not member " << k;
        const tqorm::tqField& field = *members[k];
        EXPECT_TRUE(field.flag);
        EXPECT_FALSE(field.isSet());
        EXPECT_TRUE(field.getValue().text.isEmpty());
        ASSERT_NE(field.type, nullptr);
        EXPECT_EQ(field.type->getTableName(), tableName);
        EXPECT_EQ(field.type->getColumnName().toUtf8(), column.name);
        EXPECT_EQ(field.type->getCode(), column.code);
        EXPECT_EQ(field.type->getLength(), column.length);
        EXPECT_EQ(field.type->getDefault().toUtf8(), column.defaultText);
    }
}

TEST(TableClasses, EveryClassMatchesItsColumnTable) {
    const std::vector<ExpectedClass>& classes = catalogue2::expectedClasses();
    ASSERT_EQ(classes.size(), 37u);
    const std::vector<String> registered = kelvo::schema::registeredTables();
    std::set<std::string> seen;
    for (const ExpectedClass& c : classes) {
        SCOPED_TRACE(c.table);
        EXPECT_TRUE(seen.insert(c.table).second) << "listed twice";
        EXPECT_NE(std::find(registered.begin(), registered.end(), String::fromUtf8(c.table)), registered.end())
            << "not registered with the schema generator";
        ASSERT_EQ(static_cast<bool>(c.makeDefault), std::string(c.table) != "t_tape_info");

        // Objects of both forms, the database form twice.
        std::vector<std::unique_ptr<tqorm::tqTable>> objects;
        if (c.makeDefault) {
            objects.push_back(c.makeDefault());
            EXPECT_EQ(objects.back()->database, nullptr);
        }
        for (int i = 0; i < 2; ++i) {
            objects.push_back(c.makeDb(kDatabase));
            EXPECT_EQ(objects.back()->database, kDatabase);
        }
        for (const auto& object : objects) expectFreshObject(c, *object);

        // One definition per column, shared by every object of the class.
        for (std::size_t k = 0; k < c.columns.size(); ++k) {
            for (const auto& object : objects) {
                ASSERT_EQ(object->fields.size(), c.columns.size());
                EXPECT_EQ(object->fields[k]->type, objects.front()->fields[k]->type) << c.columns[k].name;
            }
        }

        // The schema generator accepts the column table as it is (a default
        // flag that disagrees with the default text would raise here).
        EXPECT_NO_THROW(kelvo::schema::createStatement(*objects.front()));
    }
}

}  // namespace
