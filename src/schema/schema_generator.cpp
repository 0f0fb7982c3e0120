#include "schema/schema_generator.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "corra/exception.h"
#include "corra/number.h"
#include "relmap/database.h"
#include "relmap/escape.h"
#include "relmap/exception.h"
#include "relmap/field.h"
#include "relmap/table.h"
#include "schema/table_names.h"

namespace kelvo {
namespace schema {

using cpp::lang::String;
using tqorm::tqFieldType;
using tqorm::tqORMException;

namespace {

// The live registrations in the order they were made. Built on first use, so
// that it exists before the first registration of any unit, and destroyed
// after the last registration that was made (all of them are static objects
// constructed after it).
// Recursive: createStatements visits the tables under the lock, and each
// statement reads the index registrations.
struct Registry {
    std::recursive_mutex mutex;
    std::vector<const TableRegistration*> entries;
    std::vector<const IndexRegistration*> indexes;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Calls visit(registration) for each registered table, in table list order,
// with the registration of that name made last. The registrations cannot
// come or go meanwhile.
template <class Visit>
void forEachRegistered(Visit visit) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    for (const char16_t* text : kTableNames) {
        const String name(text);
        for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it) {
            if ((*it)->name() == name) {
                visit(**it);
                break;
            }
        }
    }
}

[[noreturn]] void usageError(const String& message) { throw tqORMException(message, tqorm::TQ_ERR_USAGE); }

String sqlType(const tqFieldType& type) {
    switch (type.getValueType()) {
        case tqorm::FT_INT32: return String(u"INT");
        case tqorm::FT_INT64: return String(u"BIGINT");
        default:
            // Unbounded: as large as a statement can carry (a TEXT column
            // would refuse anything past 64 KiB under the strict sql_mode).
            if (type.getLength() == 0) return String(u"LONGTEXT");
            return String::format(u"VARCHAR(%d)", static_cast<int>(type.getLength()));
    }
}

// The DEFAULT clause of a column, or nothing.
String defaultClause(const tqFieldType& type) {
    if (type.isGenerated()) return String();
    const String& text = type.getDefault();
    const bool integer = type.getValueType() != tqorm::FT_TEXT;
    if (text.isEmpty()) {
        // NULL is a nullable column's default already. Anything else gets the
        // neutral value, so that an insert may leave the column out.
        if (type.isNullable()) return String();
        return String(integer ? u" DEFAULT 0" : u" DEFAULT ''");
    }
    if (!integer) return String(u" DEFAULT ") + tqorm::tqQuoteText(text);
    try {
        const String number = type.getValueType() == tqorm::FT_INT32
                                  ? String::toString(cpp::lang::Int::getValue(text))
                                  : String::toString(cpp::lang::Int64::getValue(text));
        return String(u" DEFAULT ") + number;
    } catch (const cpp::lang::FormatException& e) {
        throw tqORMException(String::format(u"column %s.%s: the default \"%s\" is not a number",
                                            type.getTableName(), type.getColumnName(), text),
                             e, tqorm::TQ_ERR_USAGE);
    }
}

String columnList(const std::vector<const tqFieldType*>& columns) {
    String out;
    for (const tqFieldType* column : columns) {
        if (!out.isEmpty()) out += String(u", ");
        out += column->getQuotedName();
    }
    return out;
}

bool isReference(const tqFieldType& type) {
    return !type.isKey() && type.getValueType() == tqorm::FT_INT64 && type.getColumnName().endsWith(u"_id");
}

}  // namespace

TableRegistration::TableRegistration(const String& name, Factory factory) : name_(name), factory_(factory) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.entries.push_back(this);
}

TableRegistration::~TableRegistration() {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.entries.erase(std::remove(r.entries.begin(), r.entries.end(), this), r.entries.end());
}

IndexRegistration::IndexRegistration(const String& table, const char* columns)
    : IndexRegistration(table, "", columns) {}

IndexRegistration::IndexRegistration(const String& table, const char* comment, const char* columns)
    : table_(table), name_(u"ix"), comment_(String::fromUtf8(comment)) {
    for (const String& column : String::fromUtf8(columns).split(u",")) {
        columns_.push_back(column.trim());
        name_ += String(u"_") + columns_.back();
    }
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.indexes.push_back(this);
}

IndexRegistration::~IndexRegistration() {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.indexes.erase(std::remove(r.indexes.begin(), r.indexes.end(), this), r.indexes.end());
}

namespace {

// A declared index: its name, its quoted column list, and its COMMENT
// clause (" COMMENT '...'", or empty).
struct DeclaredIndex {
    String name;
    String columns;
    String comment;
};

// The indexes registered for `table`, each checked against the table's own
// columns, in the order of registration.
std::vector<DeclaredIndex> declaredIndexes(const tqorm::tqTable& table) {
    // Names and columns copied while the registry is locked.
    struct Copy {
        String name;
        std::vector<String> columns;
        String comment;
    };
    std::vector<Copy> declared;
    {
        Registry& r = registry();
        std::lock_guard<std::recursive_mutex> lock(r.mutex);
        for (const IndexRegistration* index : r.indexes) {
            if (index->table() == table.tableName) {
                declared.push_back({index->name(), index->columns(), index->comment()});
            }
        }
    }
    std::vector<DeclaredIndex> indexes;
    for (const Copy& index : declared) {
        const String& name = index.name;
        std::vector<const tqFieldType*> types;
        for (const String& column : index.columns) {
            const tqFieldType* type = nullptr;
            for (const tqorm::tqField* field : table.fields) {
                if (field->type->getColumnName() == column) type = field->type;
            }
            if (type == nullptr) {
                usageError(String::format(u"an index of %s names the unknown column \"%s\"", table.tableName, column));
            }
            types.push_back(type);
        }
        if (types.empty() || name.getLength() > 64) {
            usageError(String::format(u"an index of %s has no column or too long a name", table.tableName));
        }
        const String comment =
            index.comment.isEmpty() ? String() : String(u" COMMENT ") + tqorm::tqQuoteText(index.comment);
        indexes.push_back({name, columnList(types), comment});
    }
    return indexes;
}

// Whether `column` is the first column of an index registered for `table`.
bool leadsDeclaredIndex(const String& table, const String& column) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    for (const IndexRegistration* index : r.indexes) {
        if (index->table() == table && !index->columns().empty() && index->columns().front() == column) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<String> registeredTables() {
    std::vector<String> names;
    forEachRegistered([&names](const TableRegistration& r) { names.push_back(r.name()); });
    return names;
}

String referenceIndex(const tqorm::tqField& column) {
    if (column.type == nullptr) usageError(u"a column member that is not bound has no index");
    const tqFieldType& type = *column.type;
    if (!isReference(type) || leadsDeclaredIndex(type.getTableName(), type.getColumnName())) {
        usageError(String::format(u"column %s.%s has no index of its own", type.getTableName(), type.getColumnName()));
    }
    return type.getColumnName();
}

String createStatement(const tqorm::tqTable& table) {
    const String quotedTable = tqorm::tqQuoteIdentifier(table.tableName);
    if (table.fields.empty()) usageError(String::format(u"table %s has no column", table.tableName));

    std::vector<String> lines;
    std::vector<const tqFieldType*> keys;
    std::vector<const tqFieldType*> references;
    for (const tqorm::tqField* field : table.fields) {
        if (field == nullptr || field->type == nullptr) {
            usageError(String::format(u"table %s has a column member that is not bound", table.tableName));
        }
        const tqFieldType& type = *field->type;
        // The flag and the text say the same thing twice in a column line; a
        // line where they disagree is a typo that would go unnoticed.
        if (type.hasDefault() == type.getDefault().isEmpty()) {
            usageError(String::format(u"column %s.%s: the default flag does not match the default \"%s\"",
                                      type.getTableName(), type.getColumnName(), type.getDefault()));
        }
        String line = String(u"  ") + type.getQuotedName() + String(u" ") + sqlType(type) +
                      String(type.isNullable() ? u" NULL" : u" NOT NULL") + defaultClause(type);
        if (type.isGenerated()) line += String(u" AUTO_INCREMENT");
        lines.push_back(line);
        if (type.isKey()) keys.push_back(&type);
        // A declared index that begins with the reference serves it already;
        // a second, narrower one beside it is redundant and lets the server's
        // planner merge the two instead of using the declared one.
        if (isReference(type) && !leadsDeclaredIndex(table.tableName, type.getColumnName())) {
            references.push_back(&type);
        }
    }
    if (!keys.empty()) lines.push_back(String(u"  PRIMARY KEY (") + columnList(keys) + String(u")"));
    for (const tqFieldType* reference : references) {
        lines.push_back(String(u"  KEY ") + reference->getQuotedName() + String(u" (") +
                        reference->getQuotedName() + String(u")"));
    }
    for (const DeclaredIndex& index : declaredIndexes(table)) {
        lines.push_back(String(u"  KEY ") + tqorm::tqQuoteIdentifier(index.name) + String(u" (") + index.columns +
                        String(u")") + index.comment);
    }

    String sql = String(u"CREATE TABLE IF NOT EXISTS ") + quotedTable + String(u" (\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        sql += lines[i];
        sql += String(i + 1 < lines.size() ? u",\n" : u"\n");
    }
    sql += String(u") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    return sql;
}

std::vector<String> createStatements() {
    std::vector<String> statements;
    forEachRegistered(
        [&statements](const TableRegistration& r) { statements.push_back(createStatement(*r.make())); });
    return statements;
}

namespace {

// Appends CREATE INDEX IF NOT EXISTS of each index registered for `table`.
void appendIndexStatements(const tqorm::tqTable& table, std::vector<String>& statements) {
    for (const DeclaredIndex& index : declaredIndexes(table)) {
        statements.push_back(String(u"CREATE INDEX IF NOT EXISTS ") + tqorm::tqQuoteIdentifier(index.name) +
                             String(u" ON ") + tqorm::tqQuoteIdentifier(table.tableName) + String(u" (") +
                             index.columns + String(u")") + index.comment);
    }
}

}  // namespace

std::vector<String> indexStatements() {
    std::vector<String> statements;
    forEachRegistered([&statements](const TableRegistration& r) { appendIndexStatements(*r.make(), statements); });
    return statements;
}

void createSchema(tqorm::tqDatabase* db) {
    if (db == nullptr) usageError(String(u"createSchema needs a database"));
    // Only a table that is there already can lack a declared index: CREATE
    // TABLE IF NOT EXISTS leaves it as it is. A table created now has all of
    // its indexes, and CREATE INDEX IF NOT EXISTS on it would only add a
    // "Duplicate key name" note per index.
    std::vector<tqorm::tqRecord> rows;
    db->execute(String(u"SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"), &rows);
    std::set<String> existing;
    for (const tqorm::tqRecord& row : rows) existing.insert(row.toString(0));

    std::vector<String> tables;
    std::vector<String> indexes;
    forEachRegistered([&](const TableRegistration& r) {
        const std::unique_ptr<tqorm::tqTable> table = r.make();
        tables.push_back(createStatement(*table));
        if (existing.count(r.name()) != 0) appendIndexStatements(*table, indexes);
    });
    for (const String& statement : tables) db->execute(statement, nullptr);
    for (const String& statement : indexes) db->execute(statement, nullptr);
}

}  // namespace schema
}  // namespace kelvo
