#include "corra/number.h"
#include "record_access.h"
#include "relmap/database.h"
#include "relmap/exception.h"
#include "sql_text.h"

namespace tqorm {

using cpp::lang::String;

void tqRecord::append(const String& value, bool isNull) {
    if (isNull) {
        tqRecordAccess::appendNull(*this);
        return;
    }
    values_.push_back(Value{text_.size(), value.getLength(), false});
    text_ += value.str();
}

const tqRecord::Value& tqRecord::at(std::size_t i) const {
    if (i >= values_.size()) {
        throw tqORMException(
            String::format(u"a row of %d values has no value %d", static_cast<long long>(values_.size()),
                           static_cast<long long>(i)),
            TQ_ERR_USAGE);
    }
    return values_[i];
}

String tqRecord::textOf(const Value& value) const { return String(text_.data() + value.begin, value.length); }

bool tqRecord::isNull(std::size_t i) const { return at(i).isNull; }

String tqRecord::toString(std::size_t i) const {
    const Value& v = at(i);
    return v.isNull ? String(u"NULL") : textOf(v);
}

int64_t tqRecord::toInt64(std::size_t i) const {
    const Value& v = at(i);
    if (v.isNull) return 0;
    int64_t number = 0;
    if (tqParseCanonicalInteger(text_.data() + v.begin, v.length, false, number)) return number;
    try {
        return cpp::lang::Int64::getValue(textOf(v));
    } catch (const cpp::lang::FormatException& e) {
        throw tqORMException(String::format(u"value %d of the row is not a number", static_cast<long long>(i)),
                             e, TQ_ERR_BAD_VALUE);
    }
}

int32_t tqRecord::toInt(std::size_t i) const {
    const Value& v = at(i);
    if (v.isNull) return 0;
    int64_t number = 0;
    if (tqParseCanonicalInteger(text_.data() + v.begin, v.length, true, number)) return static_cast<int32_t>(number);
    try {
        return cpp::lang::Int::getValue(textOf(v));
    } catch (const cpp::lang::FormatException& e) {
        throw tqORMException(
            String::format(u"value %d of the row is not a 32-bit number", static_cast<long long>(i)), e,
            TQ_ERR_BAD_VALUE);
    }
}

bool tqRecord::toBool(std::size_t i) const { return toInt64(i) != 0; }

}  // namespace tqorm
