/*
 * Renders condition trees as SQL WHERE text. The comparison operators on tqField build nodes from
 * a field pointer, an operator word and a value string. &&, || and ! build nodes that refer to
 * their operands by address. Each toString checks what it writes: the operator against a fixed
 * list, and the column through its bound type. Depending on op and flag, the value is written as a
 * literal of the column's type, a quoted LIKE pattern, a checked IN list or a backticked column
 * reference. Any failure throws tqORMException.
 */
#include "relmap/expr.h"

#include "relmap/escape.h"
#include "relmap/exception.h"
#include "sql_text.h"

namespace tqorm {

using cpp::lang::String;

namespace {

// Throws when the node has no field or the field has no type.
const tqFieldType& boundType(const tqField* field) {
    if (field == nullptr || field->type == nullptr) {
        throw tqORMException(String(u"a condition names an unbound column member"), TQ_ERR_USAGE);
    }
    return *field->type;
}

// A value of the column's type as an SQL literal: integers are checked and
// written from the number, texts are quoted and escaped.
String typedLiteral(const tqFieldType& type, const String& value) {
    std::u16string out;
    tqAppendTypedLiteral(out, type, value);
    return String(std::move(out));
}

// The elements of an IN list, each checked as a literal of the column's type.
String checkedList(const tqFieldType& type, const String& list) {
    // One outer pair of parentheses is stripped, so (1, 2) and 1, 2 are read alike. An empty or
    // all-blank list gives ().
    String inner = list;
    if (inner.startsWith(u"(") && inner.endsWith(u")")) {
        inner = inner.substring(1, inner.getLength() - 2);
    }
    if (inner.trim().isEmpty()) return String(u"()");

    String out(u"(");
    // A scratch INT64 type with the same names is used so that unquoted elements are checked as
    // 64-bit integers, even on a text column.
    const tqFieldType integerColumn(type.getTableName(), type.getColumnName(), String(), 20, FT_INT64);
    const std::u16string& s = inner.str();
    std::size_t i = 0;
    bool first = true;
    // Only spaces are skipped, not tabs or newlines.
    auto skipBlanks = [&] { while (i < s.size() && s[i] == u' ') ++i; };
    for (;;) {
        skipBlanks();
        String element;
        // Quoted elements are taken only on text columns. On an integer column a quote falls to
        // the number branch below.
        if (type.getValueType() == FT_TEXT && i < s.size() && s[i] == u'\'') {
            // A quoted literal: everything up to the closing quote, honouring
            // backslash escapes and doubled quotes.
            std::size_t j = i + 1;
            for (; j < s.size(); ++j) {
                // A backslash also consumes the unit after it, so \' does not end the literal.
                if (s[j] == u'\\') { ++j; continue; }
                if (s[j] == u'\'') {
                    // Two quotes in a row stand for one quote inside the literal.
                    if (j + 1 < s.size() && s[j + 1] == u'\'') { ++j; continue; }
                    break;
                }
            }
            // With no closing quote, the loop leaves and the list is refused.
            if (j >= s.size()) break;
            // The element is kept as written, with its quotes and escapes.
            element = String(s.substr(i, j + 1 - i));
            i = j + 1;
        } else {
            // A number, on an integer column or (compared as text) on a text
            // column; nothing else may stand unquoted.
            std::size_t j = i;
            while (j < s.size() && s[j] != u',' && s[j] != u' ') ++j;
            // The element runs to the next comma or space, so 1 2 reads 1 and then stops at the
            // space.
            element = typedLiteral(integerColumn, String(s.substr(i, j - i)));
            i = j;
        }
        if (!first) out += u',';
        out += element;
        first = false;
        skipBlanks();
        // Trace for 1, 2: the first element is 1; skipBlanks stops at the comma; the comma is
        // consumed; blanks are skipped and 2 ends the text, giving (1,2).
        if (i == s.size()) return out + String(u")");
        // Anything but a comma after an element, such as 1 2, is refused.
        if (s[i] != u',') break;
        ++i;
    }
    // Every break above ends here.
    throw tqORMException(
        String::format(u"\"%s\" is not a list of values for column %s", list, type.getColumnName()),
        TQ_ERR_BAD_VALUE);
}

// A column reference given as a comparison value: `table`.`column`.
String checkedColumnReference(const String& value) {
    // A dot inside the backticks gives more than two parts, and such a value is refused.
    auto parts = value.split(u".");
    if (parts.size() == 2 && parts[0].getLength() > 2 && parts[1].getLength() > 2 &&
        parts[0].startsWith(u"`") && parts[0].endsWith(u"`") && parts[1].startsWith(u"`") &&
        parts[1].endsWith(u"`")) {
        // The two calls are made only so that they throw on a bad name; their results are not
        // used, and the value is returned unchanged.
        tqQuoteIdentifier(parts[0].substring(1, parts[0].getLength() - 2));
        tqQuoteIdentifier(parts[1].substring(1, parts[1].getLength() - 2));
        return value;
    }
    throw tqORMException(String::format(u"\"%s\" is not a column", value), TQ_ERR_USAGE);
}

// The match ignores case, and op is returned as given, so LIKE stays LIKE.
String renderOperator(const String& op) {
    // The comparison words SQL knows; anything else is not an operator.
    static const char16_t* const known[] = {u"=", u"<>", u"!=", u"<", u"<=", u">", u">=", u"like", u"in"};
    for (const char16_t* k : known) {
        if (op.equalsIgnoreCase(String(k))) return op;
    }
    throw tqORMException(String::format(u"\"%s\" is not a comparison operator", op), TQ_ERR_USAGE);
}

}  // namespace

// The base condition renders as True, which matches every row.
String tqExpr::toString() const { return String(u"True"); }

String tqConnective::toString() const {
    // A connective is a word ("and", "or"); nothing else may stand between
    // the two conditions.
    bool word = !op.isEmpty();
    // Letters only, so nothing but a bare word can stand between the two conditions.
    for (char16_t c : op.str()) word = word && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
    if (!word) throw tqORMException(String::format(u"\"%s\" is not a connective", op), TQ_ERR_USAGE);
    // Both sides are parenthesised, so nested nodes keep their grouping: (a) or ((b) and (c)).
    return String::format(u"(%s) %s (%s)", left->toString(), op, right->toString());
}

String tqOper::toString() const {
    const tqFieldType& type = boundType(field);
    const String word = renderOperator(op);
    std::u16string sql;
    // The 9 extra units cover the five backticks and the dot of the full name, the two spaces, and
    // two quotes of a text literal. Escapes can still grow the string past this.
    sql.reserve(type.getTableName().getLength() + type.getColumnName().getLength() + word.getLength() +
                value.getLength() + 9);
    tqAppendFullName(sql, type);
    sql += u' ';
    sql += word.str();
    sql += u' ';
    // Without flag, the value is a plain value of the column's type. With flag, op decides how the
    // value is read.
    if (!flag) {
        tqAppendTypedLiteral(sql, type, value);
    } else if (op.equalsIgnoreCase(u"like")) {
        // The pattern is quoted and escaped as text whatever the column type, and its % and _ stay
        // wildcards.
        tqAppendQuotedText(sql, value);
    } else if (op.equalsIgnoreCase(u"in")) {
        sql += checkedList(type, value).str();
    } else {
        // Any other flagged operator takes a column reference, as the field == field overload
        // builds it.
        sql += checkedColumnReference(value).str();
    }
    return String(std::move(sql));
}

// Only wraps the list in parentheses. checkedList strips them again and checks the elements.
String tqIn::formatList(const String& list) { return String::format(u"(%s)", list); }

String tqIn::toString() const {
    const tqFieldType& type = boundType(field);
    // Unlike tqOper, the value is always read as a checked list here, whatever flag holds.
    return String::format(u"%s %s %s", type.getFullName(), renderOperator(op), checkedList(type, value));
}

String tqNot::toString() const { return String::format(u"not (%s)", operand->toString()); }

tqEq operator==(const tqField& field, const String& value) { return tqEq(&field, u"=", value); }
// != is written as <>.
tqNotEq operator!=(const tqField& field, const String& value) { return tqNotEq(&field, u"<>", value); }
tqLt operator<(const tqField& field, const String& value) { return tqLt(&field, u"<", value); }
tqLtEq operator<=(const tqField& field, const String& value) { return tqLtEq(&field, u"<=", value); }
tqGt operator>(const tqField& field, const String& value) { return tqGt(&field, u">", value); }
tqGtEq operator>=(const tqField& field, const String& value) { return tqGtEq(&field, u">=", value); }

tqEq operator==(const tqField& left, const tqField& right) {
    // The right field's full name becomes the value with flag set, so it renders as `a`.`id` =
    // `b`.`a_id`. Building this node throws if right is unbound.
    return tqEq(&left, u"=", right.getFullName(), true);
}

// The node keeps the operands' addresses, so both operands must still exist when its toString
// runs.
tqAnd operator&&(const tqExpr& left, const tqExpr& right) { return tqAnd(&left, &right); }
tqOr operator||(const tqExpr& left, const tqExpr& right) { return tqOr(&left, &right); }
tqNot operator!(const tqExpr& operand) { return tqNot(&operand); }

}  // namespace tqorm
