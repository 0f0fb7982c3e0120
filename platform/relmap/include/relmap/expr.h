// Conditions: rendered once into SQL text (usually into a tqRawExpr that a
// statement carries). Operands are referred to, not owned: they must outlive
// every call of toString, which is why the operators' results are meant to
// be rendered within the expression that builds them.
//
// Values never reach SQL as raw text: a comparison value is written as a
// number after strict checking when its column is an integer column
// (anything else raises tqORMException when rendered) and as a quoted,
// escaped literal when it is a text column.
#pragma once

#include "corra/string.h"
#include "relmap/field.h"

namespace tqorm {

class tqExpr {
public:
    tqExpr() = default;
    virtual ~tqExpr() = default;
    // "True".
    virtual cpp::lang::String toString() const;
};

// Ready SQL text. Whoever builds such a text from outside input escapes each
// value with the helpers of relmap/escape.h.
class tqRawExpr : public tqExpr {
public:
    tqRawExpr() : text(u"True") {}
    explicit tqRawExpr(const cpp::lang::String& sql) : text(sql) {}
    // Renders the condition now; later changes to its members do not show.
    explicit tqRawExpr(const tqExpr& condition) : text(condition.toString()) {}
    tqRawExpr(const tqRawExpr&) = default;
    tqRawExpr& operator=(const tqRawExpr&) = default;

    cpp::lang::String toString() const override { return text; }
    // Back to "True".
    virtual void reset() { text = u"True"; }

    cpp::lang::String text;
};

// "(left) op (right)".
class tqConnective : public tqExpr {
public:
    tqConnective(const cpp::lang::String& op, const tqExpr* left, const tqExpr* right)
        : op(op), left(left), right(right) {}
    cpp::lang::String toString() const override;

    cpp::lang::String op;
    const tqExpr* left;
    const tqExpr* right;
};

// A column compared with a value. With `flag` false the value is a value of
// the column's type; with `flag` true it is what the operator says it is:
// a LIKE pattern (quoted as text), an IN list (checked element by element),
// or another column (its qualified name).
class tqOper : public tqExpr {
public:
    tqOper(const tqField* field, const cpp::lang::String& op, const cpp::lang::String& value,
           bool flag = false)
        : field(field), op(op), value(value), flag(flag) {}
    cpp::lang::String toString() const override;

    const tqField* field;
    cpp::lang::String op;
    cpp::lang::String value;
    bool flag;
};

// "column in (list)". The list is the caller's comma-separated elements:
// integers on an integer column, quoted literals on a text column (build it
// with tqFormatIdList or tqQuoteTextList). Rendering checks every element
// and raises tqORMException for anything else.
class tqIn : public tqOper {
public:
    tqIn(const tqField& field, const cpp::lang::String& list)
        : tqOper(&field, u"in", formatList(list), true) {}
    // "(" list ")".
    static cpp::lang::String formatList(const cpp::lang::String& list);
    cpp::lang::String toString() const override;
};

// "column like 'pattern'". The pattern keeps its wildcards; it is quoted and
// escaped as a text literal. Escape a caller's prefix with tqEscapeLike first.
class tqLike : public tqOper {
public:
    tqLike(const tqField& field, const cpp::lang::String& pattern)
        : tqOper(&field, u"like", pattern, true) {}
};

#define TQ_DECLARE_COMPARISON(Name)                                                         \
    class Name : public tqOper {                                                            \
    public:                                                                                 \
        using tqOper::tqOper;                                                               \
    }
TQ_DECLARE_COMPARISON(tqEq);
TQ_DECLARE_COMPARISON(tqNotEq);
TQ_DECLARE_COMPARISON(tqLt);
TQ_DECLARE_COMPARISON(tqLtEq);
TQ_DECLARE_COMPARISON(tqGt);
TQ_DECLARE_COMPARISON(tqGtEq);
#undef TQ_DECLARE_COMPARISON

class tqAnd : public tqConnective {
public:
    tqAnd(const tqExpr* left, const tqExpr* right) : tqConnective(u"and", left, right) {}
};

class tqOr : public tqConnective {
public:
    tqOr(const tqExpr* left, const tqExpr* right) : tqConnective(u"or", left, right) {}
};

// "not (operand)".
class tqNot : public tqExpr {
public:
    explicit tqNot(const tqExpr* operand) : operand(operand) {}
    cpp::lang::String toString() const override;

    const tqExpr* operand;
};

tqEq operator==(const tqField& field, const cpp::lang::String& value);
tqNotEq operator!=(const tqField& field, const cpp::lang::String& value);
tqLt operator<(const tqField& field, const cpp::lang::String& value);
tqLtEq operator<=(const tqField& field, const cpp::lang::String& value);
tqGt operator>(const tqField& field, const cpp::lang::String& value);
tqGtEq operator>=(const tqField& field, const cpp::lang::String& value);
// A join: both columns by their qualified names.
tqEq operator==(const tqField& left, const tqField& right);
tqAnd operator&&(const tqExpr& left, const tqExpr& right);
tqOr operator||(const tqExpr& left, const tqExpr& right);
tqNot operator!(const tqExpr& operand);

}  // namespace tqorm
