// Statements: plain values that name their sources, their column members
// and their condition, rendered as SQL for a database type ("mysql").
// Rendering raises tqORMException for a database type other than "mysql",
// for a statement without a source, and for an unbound member.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "corra/string.h"
#include "relmap/expr.h"
#include "relmap/field.h"

namespace tqorm {

class tqTable;

class tqSQL {
public:
    tqSQL() = default;
    virtual ~tqSQL() = default;
    // A bare statement has no SQL form: raises tqORMException.
    virtual cpp::lang::String toString(const cpp::lang::String& databaseType) const;

    // Appends the table's name to the sources.
    void addSource(const tqTable& table);
    // Appends every member of the list, in order; null adds nothing.
    void addFields(const std::vector<tqField*>* list);

    // The WHERE condition as SQL text; "True" matches every row.
    tqRawExpr condition;
    std::vector<cpp::lang::String> sources;
    // Select list, SET list or insert columns; not owned.
    std::vector<tqField*> fields;

protected:
    static void checkDatabaseType(const cpp::lang::String& databaseType);
    cpp::lang::String renderSources() const;
    cpp::lang::String renderWhere() const;
};

// An aggregate of a column over a group of rows, as a select lists it or
// sorts by it (tqSelect::addAggregate, tqSelect::orderByAggregate).
enum tqAggregate : int32_t {
    TQ_COLUMN_VALUE = 0,  // no aggregate: the column's value itself
    TQ_COUNT = 1,         // COUNT(column): the rows whose value is not NULL
    TQ_SUM = 2,           // SUM(column); NULL when no row has a value
    TQ_MAX = 3,           // MAX(column); NULL when no row has a value
};

// SELECT fields FROM sources [FORCE INDEX (PRIMARY | `index`)] WHERE condition
// [GROUP BY ...] [ORDER BY ...] [LIMIT n [OFFSET m]] [FOR UPDATE | LOCK IN SHARE MODE]. No field
// selects every column. With countOnly the statement yields one row, the
// number of matching rows (limit, offset and order do not apply; grouping
// raises tqORMException when rendered).
class tqSelect : public tqSQL {
public:
    cpp::lang::String toString(const cpp::lang::String& databaseType) const override;

    // Appends `field` to the select list as `aggregate` of its column
    // ("SUM(`t`.`c`)"); its value in a row is the aggregate over the row's
    // group (over every matching row when groupBy is empty).
    void addAggregate(tqAggregate aggregate, tqField& field);
    // Appends a sort key: `aggregate` of `field`'s column, ascending or not.
    void orderByAggregate(tqAggregate aggregate, bool ascending, tqField& field);

    bool countOnly = false;
    // FOR UPDATE, inside a tqTransaction: the rows read stay locked for
    // writing until the transaction ends, and a read that waited for a row
    // another transaction held sees what that one committed. Name the rows
    // by their key (byKey): a range over another column locks the gaps
    // between index entries too, and gap locks are what makes writers of
    // neighbouring rows deadlock.
    bool forUpdate = false;
    // LOCK IN SHARE MODE, inside a tqTransaction: the rows read cannot be
    // changed or deleted by another transaction until this one ends, while
    // others may read and share-lock them too (several writers naming one
    // row). A read that waited sees what the other transaction committed.
    // FOR UPDATE wins when both are set.
    bool forShare = false;
    // The rows are found through the primary key alone (FORCE INDEX
    // (PRIMARY)), for a condition that names them by key: the server then
    // locks those rows and nothing beside them, whatever index the rest of
    // the condition could use. The hint is on the first source (the rows the
    // statement reads or changes); the other sources are found by their own
    // conditions.
    bool byKey = false;
    // The name of an index of the first source to read its rows through
    // (FORCE INDEX (`name`)), where the server's own choice would read more
    // rows than the statement needs on some data; empty: the server
    // chooses. Not together with byKey.
    cpp::lang::String forceIndex;
    int64_t limit = 0;   // 0: no limit
    int64_t offset = 0;
    // Sort columns, first entry first: true ascending, false descending.
    std::vector<std::pair<bool, tqField*>> orderBy;
    // GROUP BY columns, in order: each result row stands for the matching
    // rows that agree on them.
    std::vector<tqField*> groupBy;
    // The aggregates of the select list and of the sort keys: entry i
    // applies to fields[i] (orderBy[i]); the entries past the end are
    // TQ_COLUMN_VALUE. addAggregate and orderByAggregate keep them in step.
    std::vector<tqAggregate> fieldAggregates;
    std::vector<tqAggregate> orderAggregates;
};

// INSERT INTO source (columns) VALUES (the members' current values); a
// member never set gives DEFAULT.
class tqInsert : public tqSQL {
public:
    cpp::lang::String toString(const cpp::lang::String& databaseType) const override;
};

// UPDATE sources [FORCE INDEX (PRIMARY)] SET column = value, ...,
// column = column + delta, ... WHERE condition. At least one field or
// increment.
class tqUpdate : public tqSQL {
public:
    cpp::lang::String toString(const cpp::lang::String& databaseType) const override;

    // As tqSelect::byKey: the rows are found, and locked, through the
    // primary key alone (the first source's rows).
    bool byKey = false;

    // A counter or total changed by the server in the one statement
    // (`f` = `f` + delta), so that concurrent changes add up instead of one
    // overwriting another; with clampAtZero the result is GREATEST(0, f + delta).
    struct Increment {
        const tqField* field;
        int64_t delta;
        bool clampAtZero;
    };
    // Appends an increment on an integer column (not owned); a text column
    // raises tqORMException when rendered. A sum beyond the column's range
    // is refused by the server.
    void addIncrement(const tqField& field, int64_t delta, bool clampAtZero = false) {
        increments.push_back(Increment{&field, delta, clampAtZero});
    }

    std::vector<Increment> increments;
};

// DELETE FROM source WHERE condition [ORDER BY ...] [LIMIT n]; with more
// than one source, DELETE first-source FROM sources WHERE condition (the
// rows of the first source go; order and limit then raise tqORMException
// when rendered, as the server takes neither there).
class tqDelete : public tqSQL {
public:
    cpp::lang::String toString(const cpp::lang::String& databaseType) const override;

    // The order in which rows are deleted, as tqSelect::orderBy; with a
    // limit it decides which rows go.
    std::vector<std::pair<bool, tqField*>> orderBy;
    int64_t limit = 0;  // 0: every matching row; else at most this many
    // As tqSelect::byKey: the rows are found, and locked, through the
    // primary key alone. Rendered as DELETE first-source FROM sources (the
    // server takes an index hint only there), so not with order or limit.
    bool byKey = false;
};

// The greatest value that any of some integer columns holds, over every row
// of their tables, plus `increment` (added by the server, so a sum past the
// 64-bit range raises the server's error): one row of one value, NULL when
// no column holds a value. Rendering raises tqORMException for an unbound
// member, a text column, and for no columns.
class tqSelectGreatest : public tqSQL {
public:
    tqSelectGreatest(std::vector<const tqField*> columns, int64_t increment = 0)
        : columns(std::move(columns)), increment(increment) {}
    cpp::lang::String toString(const cpp::lang::String& databaseType) const override;

    std::vector<const tqField*> columns;  // not owned
    int64_t increment;
};

// Which of some texts the database takes as equal to `text` when it
// compares them as values of the text column `column`: under the column's
// own collation, as a lookup's condition `column` = 'text' compares (so
// letter case, accents and trailing blanks count as that collation says;
// the C++ side never copies its rules). No row of the column's table is
// read: the answer does not depend on what the table holds.
//
// Yields one row per equal candidate: its position in `candidates` (from
// 0), ascending. Rendering raises tqORMException for an unbound member, a
// column that is not a text column, and for no candidates.
class tqSelectEqualTexts : public tqSQL {
public:
    tqSelectEqualTexts(const tqField& column, const cpp::lang::String& text,
                       std::vector<cpp::lang::String> candidates)
        : column(&column), text(text), candidates(std::move(candidates)) {}
    cpp::lang::String toString(const cpp::lang::String& databaseType) const override;

    const tqField* column;  // not owned
    cpp::lang::String text;
    std::vector<cpp::lang::String> candidates;
};

}  // namespace tqorm
