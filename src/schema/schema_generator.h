// The database schema, generated from the table classes themselves: every
// class declared with the table frame (schema/table_frame.h) registers
// itself here, and its column definitions are the one description of its
// table. Registration builds no column definition; the generator makes a
// database-form object (with a null database) when it needs one.
#pragma once

#include <memory>
#include <vector>

#include "corra/string.h"
#include "relmap/table.h"

namespace tqorm {
class tqDatabase;
}

namespace kelvo {
namespace schema {

// One table class known to the generator, from its construction until its
// destruction (a static object made by TQ_DEFINE_TABLE). When two live
// registrations name the same table, the one registered last is used: a
// test program's own class then stands in for the library's.
class TableRegistration {
public:
    // A new object of the class, database form, with a null database.
    using Factory = std::unique_ptr<tqorm::tqTable> (*)();

    // `name` must stay alive as long as the registration (the table name
    // constant of the registering unit).
    TableRegistration(const cpp::lang::String& name, Factory factory);
    ~TableRegistration();
    TableRegistration(const TableRegistration&) = delete;
    TableRegistration& operator=(const TableRegistration&) = delete;

    const cpp::lang::String& name() const { return name_; }
    std::unique_ptr<tqorm::tqTable> make() const { return factory_(); }

private:
    const cpp::lang::String& name_;
    Factory factory_;
};

// A secondary index of one table, declared beside its table class with
// TQ_DEFINE_INDEX or TQ_DEFINE_NAMED_INDEX (schema/table_frame.h) and
// written into the table's CREATE TABLE statement. Lives as long as the
// registering unit.
class IndexRegistration {
public:
    // `table` must stay alive as long as the registration; `columns` is the
    // column list as written, names separated by commas.
    IndexRegistration(const cpp::lang::String& table, const char* columns);
    // An index with a comment the DDL carries (COMMENT '...'): why an index
    // that the tables' own references would not give is there.
    IndexRegistration(const cpp::lang::String& table, const char* comment, const char* columns);
    ~IndexRegistration();
    IndexRegistration(const IndexRegistration&) = delete;
    IndexRegistration& operator=(const IndexRegistration&) = delete;

    const cpp::lang::String& table() const { return table_; }
    const std::vector<cpp::lang::String>& columns() const { return columns_; }
    // The index's name in the schema, "ix_" and its columns joined by "_"
    // (`ix_f_account_id_f_user`): the name createStatement gives it, and the
    // one a select that reads through it names (tqorm::tqSelect::forceIndex).
    const cpp::lang::String& name() const { return name_; }
    // The comment, or empty.
    const cpp::lang::String& comment() const { return comment_; }

private:
    const cpp::lang::String& table_;
    std::vector<cpp::lang::String> columns_;
    cpp::lang::String name_;
    cpp::lang::String comment_;
};

// The names of the registered tables, in the order of the table name list
// (schema/table_names.h), each once. Names outside that list are left out.
std::vector<cpp::lang::String> registeredTables();

// The table's CREATE TABLE IF NOT EXISTS statement (without a final ';'),
// from the column definitions of `table`'s members, in column order:
//   int32 -> INT, int64 -> BIGINT, text -> VARCHAR(length), or LONGTEXT when
//   the length is 0;
//   NOT NULL, or NULL for a nullable column;
//   DEFAULT from the default text: a number on an integer column, a quoted
//   literal on a text column. A column that is neither nullable nor
//   generated and has no default text gets DEFAULT 0 (integer) or DEFAULT ''
//   (text), so that an insert that leaves it out succeeds under a strict
//   sql_mode as well: a column not set on insert always takes a default;
//   AUTO_INCREMENT on the generated column;
// then PRIMARY KEY over the key columns in column order, and one index
// (KEY, named after its column) on each other BIGINT column whose name ends
// in "_id", the references the managers filter by, unless an index
// registered for the table begins with that column (which then serves it);
// then one index (KEY
// `ix_<column>_<column>...`) per index registered for the table's name, in
// the order of registration; ENGINE=InnoDB DEFAULT CHARSET=utf8mb4.
// Raises tqorm::tqORMException (TQ_ERR_USAGE) for a table without members,
// an unbound member, a column whose FT_HAS_DEFAULT flag disagrees with its
// default text (set exactly when the text is not empty), a default text that
// is not a decimal number in range on an integer column, or a table name
// that is not a plain identifier.
cpp::lang::String createStatement(const tqorm::tqTable& table);

// The name of the index createStatement gives the reference column
// `column` (named after it), for a select that names the index it reads
// through (tqorm::tqSelect::forceIndex): its entries are the column's values,
// each followed by the key, so rows of a list of values come in the order
// (column, key) without a sort. Raises tqorm::tqORMException (TQ_ERR_USAGE)
// when the column has no such index: it is no reference, or a registered
// index begins with it.
cpp::lang::String referenceIndex(const tqorm::tqField& column);

// createStatement of every registered table, in the order of
// registeredTables(). Raises as createStatement, and whatever a table
// class's constructor raises while building its column definitions.
std::vector<cpp::lang::String> createStatements();

// CREATE INDEX IF NOT EXISTS of every index registered for a registered
// table, named and ordered as in createStatement: for a table that exists
// already, made before the index was declared, they add what it lacks
// (building an index over a large table takes a while, once). On a table
// that has the index, each leaves a "Duplicate key name" note and changes
// nothing. Raises as createStatements.
std::vector<cpp::lang::String> indexStatements();

// Asks the server which tables of the connection's database exist (one
// query of information_schema), then runs createStatements() on `db`, then
// the statements of indexStatements() for the tables that existed before:
// those keep their columns and rows and gain the declared indexes they
// lack; the tables created now have theirs already, so an empty database
// gets no CREATE INDEX and no note. A null db, or a statement the server
// refuses, raises tqorm::tqORMException; the tables created before the
// failure stay.
void createSchema(tqorm::tqDatabase* db);

}  // namespace schema
}  // namespace kelvo
