#include "relmap/table.h"

#include <memory>

#include "record_access.h"
#include "sql_text.h"
#include "relmap/database.h"
#include "relmap/exception.h"
#include "relmap/sql.h"

namespace tqorm {

using cpp::lang::String;

tqTable::tqTable(tqDatabase* db) : database(db) { takeKeptStorage(); }

tqTable::~tqTable() { keepStorage(); }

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

// Appends "column = value" for a set member, "column IS NULL" for a NULL
// one, as the comparison f == value and getFullName render them.
void appendMatchTerm(std::u16string& out, const tqField& f) {
    if (f.type == nullptr) {
        throw tqORMException(String(f.isNull() ? u"column member is not bound"
                                               : u"a condition names an unbound column member"),
                             TQ_ERR_USAGE);
    }
    tqAppendFullName(out, *f.type);
    if (f.isNull()) {
        out += u" IS NULL";
        return;
    }
    out += u" = ";
    tqAppendTypedLiteral(out, *f.type, f.getValue().text);
}

// Appends the match term of `f` to a condition joined by "and": "(a) and
// (b)", then "((a) and (b)) and (c)".
void andMatchTerm(std::u16string& where, const tqField& f) {
    if (where.empty()) {
        appendMatchTerm(where, f);
        return;
    }
    where.insert(where.begin(), u'(');
    where += u") and (";
    appendMatchTerm(where, f);
    where += u')';
}

}  // namespace

void tqTable::loadMatching(const char16_t* operation) {
    tqDatabase& db = requireDatabase(operation);
    std::u16string where;
    for (const tqField* f : fields) {
        if (f->isSet()) andMatchTerm(where, *f);
    }
    if (where.empty()) {
        throw tqORMException(String::format(u"%s on %s: no column is set to identify the row", operation, tableName),
                             TQ_ERR_USAGE);
    }
    // The text of a select of every member from the table, matching `where`,
    // limit 1; written at once, not through a statement object.
    tqResult rows;
    db.execute(tqFirstMatchText(fields, tableName, where), rows);
    if (rows.empty()) {
        throw tqORMException(String::format(u"%s on %s: no row matches", operation, tableName), TQ_ERR_NO_ROW);
    }
    loadRecord(rows.row(0));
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
    std::u16string where;
    for (const tqField* f : fields) {
        if (f->type == nullptr || !f->type->isKey()) continue;
        if (!f->isSet() || f->isNull()) {
            throw tqORMException(String::format(u"%s on %s: the key column %s is not set", operation, tableName,
                                                f->type->getColumnName()),
                                 TQ_ERR_USAGE);
        }
        andMatchTerm(where, *f);
    }
    if (where.empty()) {
        throw tqORMException(String::format(u"%s on %s: the table has no key", operation, tableName), TQ_ERR_USAGE);
    }
    return String(std::move(where));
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

// The values of a row as the loader reads them: a record's, UTF-16 texts
// in the block its result shares, and a result row's, the server's UTF-8.
class RecordValues {
public:
    explicit RecordValues(const tqRecord& row) : row_(row) {}
    std::size_t size() const { return row_.size(); }
    bool isNull(std::size_t k) const { return tqRecordAccess::isNull(row_, k); }
    bool parse(std::size_t k, bool int32, int64_t& number) const {
        return tqParseCanonicalInteger(tqRecordAccess::data(row_, k), tqRecordAccess::length(row_, k), int32, number);
    }
    String text(std::size_t k) const { return tqRecordAccess::text(row_, k); }
    void assignText(std::size_t k, String& text) const {
        text.assign(tqRecordAccess::data(row_, k), tqRecordAccess::length(row_, k));
    }
    void assignNumber(std::size_t k, String& text) const { assignText(k, text); }

private:
    const tqRecord& row_;
};

// The row's pointers are copied into the object, which the loader keeps as
// a local: the compiler then knows that writing a member's state byte does
// not change them, and does not read them again for every value.
class ResultValues {
public:
    explicit ResultValues(const tqResultRow& row)
        : values_(tqRecordAccess::values(row)), lengths_(tqRecordAccess::lengths(row)), size_(row.size()) {}
    std::size_t size() const { return size_; }
    bool isNull(std::size_t k) const { return values_[k] == nullptr; }
    bool parse(std::size_t k, bool int32, int64_t& number) const {
        return tqParseCanonicalInteger(values_[k], lengths_[k], int32, number);
    }
    String text(std::size_t k) const { return tqTextOfUtf8(values_[k], lengths_[k]); }
    void assignText(std::size_t k, String& text) const { text.assignUtf8(values_[k], lengths_[k]); }
    // A value parse took for a number: ASCII digits and a sign.
    void assignNumber(std::size_t k, String& text) const { text.assignAscii(values_[k], lengths_[k]); }

private:
    char* const* values_;
    const unsigned long* lengths_;
    std::size_t size_;
};

[[noreturn]] void raiseNullMember() {
    throw tqORMException(String(u"a row is loaded into a null member"), TQ_ERR_USAGE);
}

// Fills members[k] from value k of `row`. The message for a row of another
// size names the members: "table t_x" for a table object's (`table` not
// null), "a select's column list" otherwise; it is written only then, not
// for every row loaded.
template <typename Values>
void loadValues(const Values row, const std::vector<tqField*>& memberList, const String* table) {
    const std::size_t n = memberList.size();
    if (row.size() != n) {
        const String owner = table != nullptr ? String(u"table ") + *table : String(u"a select's column list");
        throw tqORMException(String::format(u"a row of %d values does not fit %s of %d columns",
                                            static_cast<long long>(row.size()), owner, static_cast<long long>(n)),
                             TQ_ERR_USAGE);
    }
    tqField* const* const members = memberList.data();
    // A value that does not fit must leave the members as they were. Every
    // integer value written the usual way is parsed, and so known to fit,
    // before anything is assigned; only then are the members filled in
    // place, each value converted once.
    enum Kind : unsigned char { TEXT, NUMBER, NULL_VALUE };
    struct Parsed {
        int64_t number;
        Kind kind;
    };
    constexpr std::size_t kOnStack = 32;
    Parsed onStack[kOnStack];
    std::unique_ptr<Parsed[]> onHeap;
    Parsed* const parsed = n <= kOnStack ? onStack : (onHeap.reset(new Parsed[n]), onHeap.get());
    bool usual = true;
    for (std::size_t k = 0; k < n; ++k) {
        const tqField* const f = members[k];
        if (f == nullptr) raiseNullMember();
        Parsed& p = parsed[k];
        p.number = 0;
        const int32_t type = f->type != nullptr ? f->type->getValueType() : FT_TEXT;
        if (row.isNull(k)) {
            p.kind = NULL_VALUE;
        } else if (type == FT_TEXT) {
            p.kind = TEXT;
        } else {
            p.kind = NUMBER;
            if (!row.parse(k, type == FT_INT32, p.number)) {
                usual = false;
                break;
            }
        }
    }
    if (!usual) {
        // Fill fresh members of the same columns first, through loadText,
        // which raises for a bad value; then move their values in.
        std::vector<tqField> loaded;
        loaded.reserve(n);
        for (std::size_t k = 0; k < n; ++k) {
            if (members[k] == nullptr) raiseNullMember();
            loaded.emplace_back(members[k]->type);
            loaded.back().loadText(row.text(k), row.isNull(k));
        }
        for (std::size_t k = 0; k < n; ++k) members[k]->value = std::move(loaded[k].value);
        return;
    }
    // What loadText leaves in each member: set and not changed, and the
    // value in all three forms (NULL and texts with zero numbers). Each text
    // goes into the buffer its member has (a member loaded row after row, or
    // one that took over a dropped object's, allocates nothing).
    for (std::size_t k = 0; k < n; ++k) {
        tqFieldValue& value = members[k]->value;
        value.intValue = static_cast<int32_t>(parsed[k].number);
        value.int64Value = parsed[k].number;
        switch (parsed[k].kind) {
            case NULL_VALUE:
                value.state = tqFieldValue::SET | tqFieldValue::IS_NULL;
                value.text.clear();
                break;
            case NUMBER:
                value.state = tqFieldValue::SET;
                row.assignNumber(k, value.text);
                break;
            case TEXT:
                value.state = tqFieldValue::SET;
                row.assignText(k, value.text);
                break;
        }
    }
}

}  // namespace

void tqTable::loadRecord(const tqRecord& row) { loadValues(RecordValues(row), fields, &tableName); }

void tqTable::loadRecord(const tqResultRow& row) { loadValues(ResultValues(row), fields, &tableName); }

void tqLoadFields(const tqRecord& row, const std::vector<tqField*>& members) {
    loadValues(RecordValues(row), members, nullptr);
}

void tqLoadFields(const tqResultRow& row, const std::vector<tqField*>& members) {
    loadValues(ResultValues(row), members, nullptr);
}

}  // namespace tqorm
