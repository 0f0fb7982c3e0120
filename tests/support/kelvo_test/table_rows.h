// Snapshots of table rows for the tests that an operation changes nothing
// (or nothing of some rows): each table's rows as text, byte for byte as the
// server gives them, sorted, by table; and a readable account of where two
// snapshots differ. And single rows read by column name, compared so that a
// failure names each column that differs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelvo_test/database.h"

namespace kelvo {
namespace test {

// Table name -> its rows, sorted.
using TableRows = std::map<std::string, std::vector<std::vector<std::string>>>;

// The rows of one table that an SQL condition over its columns holds for.
struct RowsWhere {
    std::string table;
    std::string where;
};

// The rows a select gives, sorted.
inline std::vector<std::vector<std::string>> sortedRows(const std::string& sql) {
    auto rows = query(sql);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Every row of each of `tables`; each table is there, with rows or without.
inline TableRows tableRows(const std::vector<std::string>& tables) {
    TableRows rows;
    for (const std::string& table : tables) rows[table] = sortedRows("SELECT * FROM `" + table + "`");
    return rows;
}

// Every row of every table but the rows of `leftOut`; each table is there,
// with rows or without.
inline TableRows everyRow(const std::vector<RowsWhere>& leftOut = {}) {
    TableRows rows;
    for (const auto& table : query("SHOW TABLES")) {
        std::string skipped;
        for (const RowsWhere& some : leftOut) {
            if (some.table == table[0]) skipped += (skipped.empty() ? "" : " OR ") + ("(" + some.where + ")");
        }
        rows[table[0]] = sortedRows("SELECT * FROM `" + table[0] + "`" +
                                    (skipped.empty() ? "" : " WHERE NOT (" + skipped + ")"));
    }
    return rows;
}

// The rows of `rows` that `keep` holds for; a table left without a row is
// left out.
inline TableRows rowsThat(const TableRows& rows, const std::function<bool(const std::vector<std::string>&)>& keep) {
    TableRows kept;
    for (const auto& table : rows) {
        for (const auto& row : table.second) {
            if (keep(row)) kept[table.first].push_back(row);
        }
    }
    return kept;
}

// Each table of `before` and `after` with its rows, where they differ, and
// each table that is in one of them only: a readable failure message, empty
// when they are equal. A table in one only counts as having no rows there.
inline std::string rowDifferences(const TableRows& before, const TableRows& after) {
    std::string out;
    const auto show = [](const std::vector<std::vector<std::string>>& rows) {
        std::string text;
        for (const auto& row : rows) {
            text += "  (";
            for (std::size_t i = 0; i < row.size(); ++i) text += (i ? ", " : "") + row[i];
            text += ")\n";
        }
        return text;
    };
    std::map<std::string, bool> tables;
    for (const auto& t : before) tables[t.first] = true;
    for (const auto& t : after) tables[t.first] = true;
    for (const auto& t : tables) {
        const auto b = before.find(t.first);
        const auto a = after.find(t.first);
        const std::vector<std::vector<std::string>> none;
        const auto& rowsBefore = b == before.end() ? none : b->second;
        const auto& rowsAfter = a == after.end() ? none : a->second;
        if (rowsBefore != rowsAfter) {
            out += t.first + " before:\n" + show(rowsBefore) + t.first + " after:\n" + show(rowsAfter);
        } else if (b == before.end() || a == after.end()) {
            out += t.first + (b == before.end() ? " after only\n" : " before only\n");
        }
    }
    return out;
}

// One row as column name -> value, values in the support library's text form
// (SQL NULL is "NULL"). A column may also be an SQL expression over the
// row, named by its text.
using NamedRow = std::map<std::string, std::string>;

// The row of `table` that `where` holds for, with `columns`; no row gives
// an empty map, more than one throws std::runtime_error.
inline NamedRow namedRow(const std::string& table, const std::vector<std::string>& columns,
                         const std::string& where) {
    std::string list;
    for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + column;
    const auto rows = query("SELECT " + list + " FROM " + table + " WHERE " + where);
    if (rows.size() > 1) throw std::runtime_error("more than one row of " + table + " where " + where);
    NamedRow row;
    if (rows.empty()) return row;
    for (std::size_t i = 0; i < columns.size(); ++i) row[columns[i]] = rows[0][i];
    return row;
}

// For EXPECT_PRED_FORMAT2(kelvo::test::sameColumns, actual, expected):
// passes when both rows have the same columns with the same values; the
// failure lists each column that differs (or is in one row only) with both
// values.
inline ::testing::AssertionResult sameColumns(const char* actualText, const char* expectedText,
                                              const NamedRow& actual, const NamedRow& expected) {
    std::string out;
    const auto show = [](const NamedRow& row, const std::string& column) {
        const auto found = row.find(column);
        return found == row.end() ? std::string("(no such column)") : "\"" + found->second + "\"";
    };
    std::map<std::string, bool> columns;
    for (const auto& c : actual) columns[c.first] = true;
    for (const auto& c : expected) columns[c.first] = true;
    for (const auto& c : columns) {
        const std::string a = show(actual, c.first);
        const std::string e = show(expected, c.first);
        if (a != e) out += "  " + c.first + ": " + a + ", expected " + e + "\n";
    }
    if (out.empty()) return ::testing::AssertionSuccess();
    if (actual.empty()) out = "  no row\n" + out;
    return ::testing::AssertionFailure() << actualText << " differs from " << expectedText << ":\n" << out;
}

}  // namespace test
}  // namespace kelvo
