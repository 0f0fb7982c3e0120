/*
 * Describes columns and holds a mapped member's value. tqFieldType checks the table and column
 * names, the type code and the length when built, and caches the `table`.`column` name. tqField
 * keeps its value as a 32-bit number, a 64-bit number and a text, plus state bits. setValue and
 * setNull set SET and CHANGED; loadText fills the value from a row and then calls markStored.
 * toSqlLiteral turns the state into DEFAULT, NULL, a number or a quoted text. A member with no
 * type is set as text, but getFullName and toSqlLiteral throw for it.
 */
#include "relmap/field.h"

#include <limits>
#include <utility>

#include "corra/number.h"
#include "relmap/escape.h"
#include "relmap/exception.h"
#include "sql_text.h"

namespace tqorm {

using cpp::lang::String;

tqFieldType::tqFieldType(const String& table, const String& column, const String& defaultText,
                         int32_t length, int32_t code)
    : table_(table), column_(column), default_(defaultText), length_(length), code_(code) {
    // Both names end up in SQL text: refuse anything but plain identifiers.
    tqQuoteIdentifier(table);
    // The quoted names are not kept; the calls serve only to throw on a bad name.
    tqQuoteIdentifier(column);
    // Only the masked bits choose the type; code_ keeps the whole code.
    const int32_t type = code & FT_TYPE_MASK;
    if (type != FT_INT32 && type != FT_INT64 && type != FT_TEXT) {
        throw tqORMException(
            String::format(u"column %s.%s has the unknown type code %d", table, column, code),
            TQ_ERR_USAGE);
    }
    // A length of zero is accepted.
    if (length < 0) {
        throw tqORMException(String::format(u"column %s.%s has a negative length", table, column),
                             TQ_ERR_USAGE);
    }
    // Both names were checked above.
    std::u16string name;
    // The 5 extra units are the four backticks and the dot.
    name.reserve(table_.getLength() + column_.getLength() + 5);
    name += u'`';
    name += table_.str();
    name += u"`.`";
    name += column_.str();
    name += u'`';
    fullName_ = String(std::move(name));
}

// Delegates with an empty default text, then records where the default comes from.
tqFieldType::tqFieldType(const String& table, const String& column, tqDefaultSource defaultSource, int32_t length,
                         int32_t code)
    : tqFieldType(table, column, String(), length, code) {
    defaultSource_ = defaultSource;
}

String tqFieldType::getQuotedName() const { return tqQuoteIdentifier(column_); }

namespace {
// Both bits: the member holds a value, and the value is to be written.
const uint8_t kAssigned = tqFieldValue::SET | tqFieldValue::CHANGED;
}  // namespace

void tqField::setValue(int v) {
    // Assigning the state also clears an IS_NULL left by setNull.
    value.state = kAssigned;
    value.intValue = v;
    value.int64Value = v;
    value.text = String::toString(static_cast<int32_t>(v));
}

void tqField::setValue(int64_t v) {
    // Cutting the number down to 32 bits would write another value than the
    // one the member's text (and so get and find) holds.
    if (type != nullptr && type->getValueType() == FT_INT32 &&
        (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())) {
        throw tqORMException(String::format(u"column %s takes a 32-bit number, not %lld", type->getColumnName(),
                                            static_cast<long long>(v)),
                             TQ_ERR_BAD_VALUE);
    }
    value.state = kAssigned;
    // On those members intValue may be a cut-down copy, while int64Value and text hold the real
    // number.
    value.intValue = static_cast<int32_t>(v);
    value.int64Value = v;
    value.text = String::toString(v);
}

void tqField::setValue(String v) {
    // An unbound member is treated as text.
    const int32_t kind = type != nullptr ? type->getValueType() : FT_TEXT;
    if (kind == FT_TEXT) {
        value.state = kAssigned;
        value.text = std::move(v);
        return;
    }
    try {
        if (kind == FT_INT32) {
            // Parsed text goes through the numeric setters, so all three forms are rewritten and
            // text holds the number as toString writes it.
            setValue(cpp::lang::Int::getValue(v));
        } else {
            setValue(cpp::lang::Int64::getValue(v));
        }
    } catch (const cpp::lang::FormatException& e) {
        throw tqORMException(
            String::format(u"column %s takes a number, not \"%s\"", type->getColumnName(), v), e,
            TQ_ERR_BAD_VALUE);
    }
}

void tqField::setNull() {
    // NULL counts as assigned, so it is written as NULL, not DEFAULT.
    value.state = kAssigned | tqFieldValue::IS_NULL;
    value.intValue = 0;
    value.int64Value = 0;
    value.text = String();
}

String tqField::getFullName() const {
    if (type == nullptr) throw tqORMException(String(u"column member is not bound"), TQ_ERR_USAGE);
    return type->getFullName();
}

String tqField::toSqlLiteral() const {
    if (type == nullptr) throw tqORMException(String(u"column member is not bound"), TQ_ERR_USAGE);
    // An unset member gives DEFAULT before null is looked at.
    if (!isSet()) return String(u"DEFAULT");
    if (isNull()) return String(u"NULL");
    switch (type->getValueType()) {
        case FT_INT32: return String::toString(value.intValue);
        case FT_INT64: return String::toString(value.int64Value);
        // Text columns, and any other type, are quoted and escaped.
        default: return tqQuoteText(value.text);
    }
}

void tqField::loadText(String text, bool isNull) {
    const int32_t kind = type != nullptr ? type->getValueType() : FT_TEXT;
    if (isNull) {
        setNull();
    } else if (kind == FT_TEXT) {
        // Only SET is applied, without CHANGED.
        value.state = tqFieldValue::SET;
        value.text = std::move(text);
        value.intValue = 0;
        value.int64Value = 0;
    } else {
        // A non-numeric value for a number column throws here, before markStored.
        setValue(std::move(text));
    }
    // What the row holds is not a change to write back.
    markStored();
}

}  // namespace tqorm
