#include "relmap/table.h"

#include "record_access.h"
#include "sql_text.h"
#include "relmap/database.h"
#include "relmap/exception.h"
#include "relmap/sql.h"

namespace tqorm {

using cpp::lang::String;

tqTable::tqTable(tqDatabase* db) : database(db) {}

tqTable::~tqTable() = default;

String tqTable::fieldText(std::size_t k) const {
    if (k >= fields.size() || fields[k] == nullptr) {
        throw tqORMException(String::format(u"table %s has no column %d", tableName, static_cast<long long>(k)),
                             TQ_ERR_USAGE);
    }
    return fields[k]->getValue().text;
}

tqDatabase& tqTable::requireDatabase(const char16_t* operation) const {
    if (database == nullptr) {
        throw tqORMException(
            String::format(u"%s on %s needs a table object made with a database", operation, tableName),
            TQ_ERR_USAGE);
    }
    return *database;
}

namespace {

// "column = value" for a set member, "column IS NULL" for a NULL one.
String matchTerm(const tqField& f) {
    return f.isNull() ? f.getFullName() + String(u" IS NULL") : tqRawExpr(f == f.getValue().text).text;
}

// Appends a term to a condition joined by "and" ((a) and (b)).
void andTerm(String& where, String term) {
    if (where.isEmpty()) {
        where = std::move(term);
    } else {
        where = String::format(u"(%s) and (%s)", where, term);
    }
}

}  // namespace

void tqTable::loadMatching(const char16_t* operation) {
    tqDatabase& db = requireDatabase(operation);
    String where;
    for (const tqField* f : fields) {
        if (f->isSet()) andTerm(where, matchTerm(*f));
    }
    if (where.isEmpty()) {
        throw tqORMException(String::format(u"%s on %s: no column is set to identify the row", operation, tableName),
                             TQ_ERR_USAGE);
    }
    tqSelect select;
    select.addSource(*this);
    select.addFields(&fields);
    select.condition.text = std::move(where);
    select.limit = 1;
    std::vector<tqRecord> rows;
    db.execute(select, &rows);
    if (rows.empty()) {
        throw tqORMException(String::format(u"%s on %s: no row matches", operation, tableName), TQ_ERR_NO_ROW);
    }
    loadRecord(rows.front());
}

void tqTable::get() { loadMatching(u"get"); }

void tqTable::find() { loadMatching(u"find"); }

bool tqTable::tryLoadMatching(const char16_t* operation) {
    try {
        loadMatching(operation);
        return true;
    } catch (const tqORMException& e) {
        if (e.getErrorId() == TQ_ERR_NO_ROW) return false;
        throw;
    }
}

bool tqTable::tryGet() { return tryLoadMatching(u"get"); }

bool tqTable::tryFind() { return tryLoadMatching(u"find"); }

void tqTable::insert() {
    tqDatabase& db = requireDatabase(u"insert");
    tqInsert statement;
    statement.addSource(*this);
    tqField* generated = nullptr;
    for (tqField* f : fields) {
        if (f->isSet()) statement.fields.push_back(f);
        if (f->type != nullptr && f->type->isGenerated()) generated = f;
    }
    const int64_t key = db.insert(statement.toString(db.getType()));
    for (tqField* f : statement.fields) f->markStored();
    if (generated == nullptr) return;
    // The server generates the key for a member left unset, and for one
    // given as NULL or 0 as well.
    if (!generated->isSet() || (key != 0 && (generated->isNull() || generated->getValue().int64Value == 0))) {
        generated->setValue(key);
        generated->markStored();
    }
}

String tqTable::keyCondition(const char16_t* operation) const {
    String where;
    for (const tqField* f : fields) {
        if (f->type == nullptr || !f->type->isKey()) continue;
        if (!f->isSet() || f->isNull()) {
            throw tqORMException(String::format(u"%s on %s: the key column %s is not set", operation, tableName,
                                                f->type->getColumnName()),
                                 TQ_ERR_USAGE);
        }
        andTerm(where, matchTerm(*f));
    }
    if (where.isEmpty()) {
        throw tqORMException(String::format(u"%s on %s: the table has no key", operation, tableName), TQ_ERR_USAGE);
    }
    return where;
}

void tqTable::update() {
    tqDatabase& db = requireDatabase(u"update");
    tqUpdate statement;
    statement.addSource(*this);
    statement.condition = tqRawExpr(keyCondition(u"update"));
    // Only what was assigned since the row was loaded: writing back the
    // loaded values too would undo another writer's change to those columns.
    for (tqField* f : fields) {
        if (f->isChanged() && !(f->type != nullptr && f->type->isKey())) statement.fields.push_back(f);
    }
    if (statement.fields.empty()) return;
    db.execute(statement);
    for (tqField* f : statement.fields) f->markStored();
}

void tqTable::del() {
    tqDatabase& db = requireDatabase(u"del");
    tqDelete statement;
    statement.addSource(*this);
    statement.condition = tqRawExpr(keyCondition(u"del"));
    db.execute(statement);
}

namespace {

bool integerColumn(const tqField& f, bool& int32) {
    const int32_t kind = f.type != nullptr ? f.type->getValueType() : FT_TEXT;
    int32 = kind == FT_INT32;
    return kind != FT_TEXT;
}

}  // namespace

namespace {

// Fills members[k] from value k of `row`. The message for a row of another
// size names the members: "table t_x" for a table object's (`table` not
// null), "a select's column list" otherwise; it is written only then, not
// for every row loaded.
void loadValues(const tqRecord& row, const std::vector<tqField*>& members, const String* table) {
    if (row.size() != members.size()) {
        const String owner = table != nullptr ? String(u"table ") + *table : String(u"a select's column list");
        throw tqORMException(String::format(u"a row of %d values does not fit %s of %d columns",
                                            static_cast<long long>(row.size()), owner,
                                            static_cast<long long>(members.size())),
                             TQ_ERR_USAGE);
    }
    const std::size_t n = members.size();
    for (const tqField* f : members) {
        if (f == nullptr) throw tqORMException(String(u"a row is loaded into a null member"), TQ_ERR_USAGE);
    }
    // A value that does not fit must leave the members as they were. Every
    // integer value written the usual way is parsed, and so known to fit,
    // before anything is assigned; only then are the members filled in
    // place, each value copied once.
    constexpr std::size_t kOnStack = 32;
    int64_t onStack[kOnStack];
    std::vector<int64_t> onHeap;
    int64_t* const numbers = n <= kOnStack ? onStack : (onHeap.resize(n), onHeap.data());
    bool usual = true;
    for (std::size_t k = 0; k < n && usual; ++k) {
        bool int32 = false;
        numbers[k] = 0;
        if (!tqRecordAccess::isNull(row, k) && integerColumn(*members[k], int32)) {
            usual = tqParseCanonicalInteger(tqRecordAccess::data(row, k), tqRecordAccess::length(row, k), int32,
                                            numbers[k]);
        }
    }
    if (!usual) {
        // Fill copies first, through loadText, which raises for a bad value.
        std::vector<tqField> loaded;
        loaded.reserve(n);
        for (std::size_t k = 0; k < n; ++k) {
            loaded.push_back(*members[k]);
            loaded.back().loadText(tqRecordAccess::text(row, k), tqRecordAccess::isNull(row, k));
        }
        for (std::size_t k = 0; k < n; ++k) *members[k] = loaded[k];
        return;
    }
    // What loadText leaves in each member: set and not changed, and the
    // value in all three forms (NULL and texts with zero numbers).
    for (std::size_t k = 0; k < n; ++k) {
        tqFieldValue& value = members[k]->value;
        const bool null = tqRecordAccess::isNull(row, k);
        value.state = null ? tqFieldValue::SET | tqFieldValue::IS_NULL : tqFieldValue::SET;
        value.intValue = static_cast<int32_t>(numbers[k]);
        value.int64Value = numbers[k];
        value.text = null ? String() : tqRecordAccess::text(row, k);
    }
}

}  // namespace

void tqTable::loadRecord(const tqRecord& row) { loadValues(row, fields, &tableName); }

void tqLoadFields(const tqRecord& row, const std::vector<tqField*>& members) { loadValues(row, members, nullptr); }

}  // namespace tqorm
