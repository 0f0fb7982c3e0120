// Column definitions and column members.
#pragma once

#include <cstdint>

#include "corra/string.h"

namespace tqorm {

// Type code of a column: the low four bits give the value type, the bits
// above them are flags.
enum tqFieldTypeCode : int32_t {
    FT_INT32 = 0x01,
    FT_INT64 = 0x02,
    FT_TEXT = 0x03,
    FT_TYPE_MASK = 0x0F,
    FT_HAS_DEFAULT = 0x10,  // the default text is not empty
    FT_GENERATED = 0x20,    // the database generates the value on insert
    FT_NULLABLE = 0x40,     // the column may hold NULL
    FT_KEY = 0x80,          // the table's key, or one column of a two-column key
};

// A column default that is computed when it is asked for: a deployment
// setting that only the schema's DDL needs, so that building the column's
// definition, and every object of its table, reads nothing.
using tqDefaultSource = cpp::lang::String (*)();

// One column of one table: built once per process and shared by every
// column member bound to it. A table or column name that is not a plain
// identifier ([A-Za-z0-9_]) or an unknown value type raises tqORMException,
// since the names go into SQL text.
class tqFieldType {
public:
    tqFieldType(const cpp::lang::String& table, const cpp::lang::String& column,
                const cpp::lang::String& defaultText, int32_t length, int32_t code);
    // The same with a computed default; `defaultSource` is not called here.
    tqFieldType(const cpp::lang::String& table, const cpp::lang::String& column, tqDefaultSource defaultSource,
                int32_t length, int32_t code);

    // `table`.`column`, the column's qualified name in SQL text (written
    // once, when the definition is built).
    const cpp::lang::String& getFullName() const { return fullName_; }
    // `column`, unqualified.
    cpp::lang::String getQuotedName() const;

    const cpp::lang::String& getTableName() const { return table_; }
    const cpp::lang::String& getColumnName() const { return column_; }
    // The default text; a computed default's source is called each time
    // and what it raises passes on.
    cpp::lang::String getDefault() const { return defaultSource_ != nullptr ? defaultSource_() : default_; }
    int32_t getLength() const { return length_; }
    int32_t getCode() const { return code_; }
    int32_t getValueType() const { return code_ & FT_TYPE_MASK; }
    bool isKey() const { return (code_ & FT_KEY) != 0; }
    bool isGenerated() const { return (code_ & FT_GENERATED) != 0; }
    bool isNullable() const { return (code_ & FT_NULLABLE) != 0; }
    bool hasDefault() const { return (code_ & FT_HAS_DEFAULT) != 0; }

private:
    cpp::lang::String table_;
    cpp::lang::String column_;
    cpp::lang::String default_;
    tqDefaultSource defaultSource_ = nullptr;
    int32_t length_;
    int32_t code_;
    cpp::lang::String fullName_;
};

// The value of a column member. `state` is the layer's own: whether the
// value was set (by setValue or a row operation), whether it is NULL, and
// whether it was assigned since the row was loaded or last written (the
// members update writes).
struct tqFieldValue {
    enum : uint8_t { SET = 0x01, IS_NULL = 0x02, CHANGED = 0x04 };

    uint8_t state = 0;
    int32_t intValue = 0;
    int64_t int64Value = 0;
    cpp::lang::String text;
};

// One column member of a table object: its value and its definition.
class tqField {
public:
    explicit tqField(const tqFieldType* type = nullptr) : type(type) {}
    tqField(const tqField&) = default;
    tqField& operator=(const tqField&) = default;
    tqField(tqField&&) noexcept = default;
    tqField& operator=(tqField&&) noexcept = default;
    ~tqField() = default;

    // Setting a value marks the member as set, so that insert writes it and
    // get and find match on it, and as changed, so that update writes it. Every form keeps the three value members in
    // step (a number also as its decimal text); a text on an integer column
    // must be a decimal number in range, and a number on an int32 column must
    // fit 32 bits, or tqORMException is raised and the member is left unchanged.
    void setValue(int value);
    void setValue(int64_t value);
    void setValue(long long value) { setValue(static_cast<int64_t>(value)); }
    // A text is moved into the member (a caller's lvalue is copied once).
    void setValue(cpp::lang::String value);
    void setValue(const char16_t* value) { setValue(cpp::lang::String(value)); }
    // Marks the member as holding NULL (a nullable column).
    void setNull();
    // Back to the state of a new member: not set, empty text (its buffer
    // kept). Inline: table objects reused by the page reset every member.
    void reset() { value = tqFieldValue(); }

    const tqFieldValue& getValue() const { return value; }
    bool isSet() const { return (value.state & tqFieldValue::SET) != 0; }
    bool isNull() const { return (value.state & tqFieldValue::IS_NULL) != 0; }
    // Assigned by setValue or setNull since the member was loaded from a row
    // or its value was last written to the row.
    bool isChanged() const { return (value.state & tqFieldValue::CHANGED) != 0; }
    // The row holds the member's value now: no longer changed.
    void markStored() { value.state &= static_cast<uint8_t>(~tqFieldValue::CHANGED); }

    // The qualified name of the member's column; the member must be bound.
    cpp::lang::String getFullName() const;

    // The current value as an SQL literal of the column's type: a number,
    // a quoted and escaped text, NULL, or DEFAULT for a member never set.
    cpp::lang::String toSqlLiteral() const;
    // Fills the member from a result value (NULL given as isNull); the member
    // is then set and not changed. The text is moved into the member.
    void loadText(cpp::lang::String text, bool isNull);

    bool flag = true;
    tqFieldValue value;
    const tqFieldType* type;
};

}  // namespace tqorm
