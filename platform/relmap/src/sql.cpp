#include "relmap/sql.h"

#include "relmap/escape.h"
#include "relmap/exception.h"
#include "relmap/table.h"
#include "sql_text.h"

namespace tqorm {

using cpp::lang::String;

namespace {

// The locking clause a select ends with, if any.
void appendLock(std::u16string& sql, bool forUpdate, bool forShare) {
    if (forUpdate) {
        sql += u" FOR UPDATE";
    } else if (forShare) {
        sql += u" LOCK IN SHARE MODE";
    }
}

const tqField& bound(const tqField* field) {
    if (field == nullptr || field->type == nullptr) {
        throw tqORMException(String(u"a statement names an unbound column member"), TQ_ERR_USAGE);
    }
    return *field;
}

String joined(const std::vector<String>& parts) {
    String out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += String(u", ");
        out += parts[i];
    }
    return out;
}

// The sources, quoted and joined by ", "; raises for none and for a name
// that is not a plain identifier. The first source is read through its
// primary key alone when `firstByKey`, through the index `firstIndex` when
// that is not empty; both raise.
void appendSources(std::u16string& out, const std::vector<String>& sources, bool firstByKey = false,
                   const String& firstIndex = String()) {
    if (sources.empty()) throw tqORMException(String(u"a statement has no source"), TQ_ERR_USAGE);
    if (firstByKey && !firstIndex.isEmpty()) {
        throw tqORMException(String(u"a statement names two indexes for its first source"), TQ_ERR_USAGE);
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (i > 0) out += u", ";
        tqAppendQuotedIdentifier(out, sources[i]);
        if (i > 0) continue;
        if (firstByKey) out += u" FORCE INDEX (PRIMARY)";
        if (!firstIndex.isEmpty()) {
            out += u" FORCE INDEX (";
            tqAppendQuotedIdentifier(out, firstIndex);
            out += u")";
        }
    }
}

// Appends the column of `field`, or `aggregate` of it.
void appendColumn(std::u16string& out, const tqField* field, tqAggregate aggregate) {
    const tqFieldType& type = *bound(field).type;
    switch (aggregate) {
        case TQ_COLUMN_VALUE: tqAppendFullName(out, type); return;
        case TQ_COUNT: out += u"COUNT("; break;
        case TQ_SUM: out += u"SUM("; break;
        case TQ_MAX: out += u"MAX("; break;
        default: throw tqORMException(String(u"a statement names an unknown aggregate"), TQ_ERR_USAGE);
    }
    tqAppendFullName(out, type);
    out += u')';
}

// Entry i of `aggregates`; TQ_COLUMN_VALUE past the end.
tqAggregate aggregateAt(const std::vector<tqAggregate>& aggregates, std::size_t i) {
    return i < aggregates.size() ? aggregates[i] : TQ_COLUMN_VALUE;
}

// The select list: each field, or its aggregate; "*" for none.
void appendSelectList(std::u16string& out, const std::vector<tqField*>& fields,
                      const std::vector<tqAggregate>& aggregates) {
    if (fields.empty()) {
        out += u'*';
        return;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += u", ";
        appendColumn(out, fields[i], aggregateAt(aggregates, i));
    }
}

// " ORDER BY a ASC, b DESC" for a non-empty list, with the entries'
// aggregates.
void appendOrder(std::u16string& out, const std::vector<std::pair<bool, tqField*>>& orderBy,
                 const std::vector<tqAggregate>& aggregates = {}) {
    if (orderBy.empty()) return;
    out += u" ORDER BY ";
    for (std::size_t i = 0; i < orderBy.size(); ++i) {
        if (i > 0) out += u", ";
        appendColumn(out, orderBy[i].second, aggregateAt(aggregates, i));
        out += orderBy[i].first ? u" ASC" : u" DESC";
    }
}

}  // namespace

String tqSQL::toString(const String&) const {
    throw tqORMException(String(u"a bare statement has no SQL form"), TQ_ERR_USAGE);
}

void tqSQL::addSource(const tqTable& table) { sources.push_back(table.getTableName()); }

void tqSQL::addFields(const std::vector<tqField*>* list) {
    if (list != nullptr) fields.insert(fields.end(), list->begin(), list->end());
}

void tqSQL::checkDatabaseType(const String& databaseType) {
    if (databaseType != String(u"mysql")) {
        throw tqORMException(String::format(u"unsupported database type \"%s\"", databaseType),
                             TQ_ERR_CONNECTION);
    }
}

String tqSQL::renderSources() const {
    std::u16string out;
    appendSources(out, sources);
    return String(std::move(out));
}

String tqSQL::renderWhere() const { return String(u" WHERE ") + condition.toString(); }

String tqSelect::toString(const String& databaseType) const {
    checkDatabaseType(databaseType);
    // Written into one buffer: a select is rendered for every lookup and
    // every page, so its pieces are appended in place, not joined.
    std::u16string sql;
    sql.reserve(64 + 48 * (fields.size() + orderBy.size()) + condition.text.getLength());
    sql += u"SELECT ";
    if (countOnly) {
        if (!groupBy.empty()) throw tqORMException(String(u"a counting select cannot group"), TQ_ERR_USAGE);
        sql += u"COUNT(*)";
    } else {
        appendSelectList(sql, fields, fieldAggregates);
    }
    sql += u" FROM ";
    appendSources(sql, sources, byKey, forceIndex);
    // The condition is a tqRawExpr member, so its SQL is its text.
    sql += u" WHERE ";
    sql += condition.text.str();
    if (countOnly) {
        appendLock(sql, forUpdate, forShare);
        return String(std::move(sql));
    }

    if (!groupBy.empty()) {
        sql += u" GROUP BY ";
        for (std::size_t i = 0; i < groupBy.size(); ++i) {
            if (i > 0) sql += u", ";
            appendColumn(sql, groupBy[i], TQ_COLUMN_VALUE);
        }
    }
    appendOrder(sql, orderBy, orderAggregates);
    if (limit < 0 || offset < 0) {
        throw tqORMException(String(u"a select has a negative limit or offset"), TQ_ERR_USAGE);
    }
    if (limit > 0) {
        sql += u" LIMIT ";
        sql += String::toString(limit).str();
    } else if (offset > 0) {
        sql += u" LIMIT 18446744073709551615";  // rows from the offset on
    }
    if (offset > 0) {
        sql += u" OFFSET ";
        sql += String::toString(offset).str();
    }
    appendLock(sql, forUpdate, forShare);
    return String(std::move(sql));
}

String tqFirstMatchText(const std::vector<tqField*>& fields, const String& source, const std::u16string& where) {
    std::u16string sql;
    sql.reserve(40 + 48 * fields.size() + where.size());
    sql += u"SELECT ";
    appendSelectList(sql, fields, {});
    sql += u" FROM ";
    tqAppendQuotedIdentifier(sql, source);  // one source, no index named
    sql += u" WHERE ";
    sql += where;
    sql += u" LIMIT 1";
    return String(std::move(sql));
}

void tqSelect::addAggregate(tqAggregate aggregate, tqField& field) {
    fieldAggregates.resize(fields.size(), TQ_COLUMN_VALUE);
    fieldAggregates.push_back(aggregate);
    fields.push_back(&field);
}

void tqSelect::orderByAggregate(tqAggregate aggregate, bool ascending, tqField& field) {
    orderAggregates.resize(orderBy.size(), TQ_COLUMN_VALUE);
    orderAggregates.push_back(aggregate);
    orderBy.emplace_back(ascending, &field);
}

String tqInsert::toString(const String& databaseType) const {
    checkDatabaseType(databaseType);
    if (sources.size() != 1) {
        throw tqORMException(String(u"an insert takes exactly one source"), TQ_ERR_USAGE);
    }
    std::vector<String> columns;
    std::vector<String> values;
    for (const tqField* f : fields) {
        columns.push_back(bound(f).type->getQuotedName());
        values.push_back(f->toSqlLiteral());
    }
    return String(u"INSERT INTO ") + renderSources() + String(u" (") + joined(columns) +
           String(u") VALUES (") + joined(values) + String(u")");
}

String tqUpdate::toString(const String& databaseType) const {
    checkDatabaseType(databaseType);
    if (fields.empty() && increments.empty()) {
        throw tqORMException(String(u"an update sets no column"), TQ_ERR_USAGE);
    }
    std::vector<String> assignments;
    for (const tqField* f : fields) {
        assignments.push_back(bound(f).getFullName() + String(u" = ") + f->toSqlLiteral());
    }
    for (const Increment& inc : increments) {
        const String name = bound(inc.field).getFullName();
        if (inc.field->type->getValueType() == FT_TEXT) {
            throw tqORMException(String::format(u"column %s is not a number to add to", name), TQ_ERR_USAGE);
        }
        // The delta is rendered from the number; its sign becomes the operator,
        // so "- -5" or an unparenthesised negative literal never appears.
        const bool negative = inc.delta < 0;
        const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(inc.delta) : static_cast<uint64_t>(inc.delta);
        String sum = name + String(negative ? u" - " : u" + ") + String::toString(magnitude);
        if (inc.clampAtZero) sum = String(u"GREATEST(0, ") + sum + String(u")");
        assignments.push_back(name + String(u" = ") + sum);
    }
    std::u16string target;
    appendSources(target, sources, byKey);
    return String(u"UPDATE ") + String(std::move(target)) + String(u" SET ") + joined(assignments) + renderWhere();
}

String tqDelete::toString(const String& databaseType) const {
    checkDatabaseType(databaseType);
    if (limit < 0) throw tqORMException(String(u"a delete has a negative limit"), TQ_ERR_USAGE);
    if (byKey) {
        if (!orderBy.empty() || limit > 0) {
            throw tqORMException(String(u"a delete by key takes no order or limit"), TQ_ERR_USAGE);
        }
        std::u16string keyed;
        appendSources(keyed, sources, true);
        return String(u"DELETE ") + tqQuoteIdentifier(sources.front()) + String(u" FROM ") + String(std::move(keyed)) +
               renderWhere();
    }
    String from = renderSources();
    if (sources.size() == 1) {
        std::u16string tail;
        appendOrder(tail, orderBy);
        if (limit > 0) {
            tail += u" LIMIT ";
            tail += String::toString(limit).str();
        }
        return String(u"DELETE FROM ") + from + renderWhere() + String(std::move(tail));
    }
    if (!orderBy.empty() || limit > 0) {
        throw tqORMException(String(u"a delete over several sources takes no order or limit"), TQ_ERR_USAGE);
    }
    // Rows are deleted from the first source; the others only take part in
    // the condition.
    return String(u"DELETE ") + tqQuoteIdentifier(sources.front()) + String(u" FROM ") + from +
           renderWhere();
}

String tqSelectGreatest::toString(const String& databaseType) const {
    checkDatabaseType(databaseType);
    if (columns.empty()) throw tqORMException(String(u"no columns to take the greatest value of"), TQ_ERR_USAGE);
    // Each branch gives its table's greatest value (NULL for none); the
    // outer MAX passes over the NULLs.
    std::u16string sql = u"SELECT MAX(`greatest`.`value`)";
    if (increment != 0) {
        const bool negative = increment < 0;
        const uint64_t magnitude =
            negative ? 0 - static_cast<uint64_t>(increment) : static_cast<uint64_t>(increment);
        sql += negative ? u" - " : u" + ";
        sql += String::toString(magnitude).str();
    }
    sql += u" FROM (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const tqFieldType& type = *bound(columns[i]).type;
        if (type.getValueType() == FT_TEXT) {
            throw tqORMException(String::format(u"column %s is not a number to take the greatest of",
                                                type.getColumnName()),
                                 TQ_ERR_USAGE);
        }
        if (i > 0) sql += u" UNION ALL ";
        sql += u"SELECT ";
        appendColumn(sql, columns[i], TQ_MAX);
        sql += u" AS `value` FROM ";
        tqAppendQuotedIdentifier(sql, type.getTableName());
    }
    sql += u") AS `greatest`";
    return String(std::move(sql));
}

String tqSelectEqualTexts::toString(const String& databaseType) const {
    checkDatabaseType(databaseType);
    const tqFieldType& type = *bound(column).type;
    if (type.getValueType() != FT_TEXT) {
        throw tqORMException(String::format(u"column %s is not a text column to compare texts as",
                                            type.getColumnName()),
                             TQ_ERR_USAGE);
    }
    if (candidates.empty()) throw tqORMException(String(u"no texts to compare with"), TQ_ERR_USAGE);
    // The first branch of the union reads no row: it is there so that the
    // derived column takes the column's collation (a column outranks the
    // literals when a union's collations are aggregated), and the outer
    // comparison then runs under it, as the lookups on the column do.
    std::u16string sql;
    sql.reserve(160 + 24 * candidates.size() + text.getLength());
    sql += u"SELECT `equal`.`position` FROM (SELECT ";
    tqAppendFullName(sql, type);
    sql += u" AS `name`, 0 AS `position` FROM ";
    tqAppendQuotedIdentifier(sql, type.getTableName());
    sql += u" WHERE False";
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        sql += u" UNION ALL SELECT ";
        sql += tqQuoteText(candidates[i]).str();
        sql += u", ";
        sql += String::toString(static_cast<int64_t>(i)).str();
    }
    sql += u") AS `equal` WHERE `equal`.`name` = ";
    sql += tqQuoteText(text).str();
    sql += u" ORDER BY `equal`.`position`";
    return String(std::move(sql));
}

}  // namespace tqorm
