#include "corra/number.h"
#include "relmap/database.h"
#include "relmap/exception.h"

namespace tqorm {

using cpp::lang::String;

void tqRecord::append(const String& value, bool isNull) {
    values_.push_back(isNull ? String() : value);
    nulls_.push_back(isNull);
}

const String& tqRecord::at(std::size_t i) const {
    if (i >= values_.size()) {
        throw tqORMException(
            String::format(u"a row of %d values has no value %d", static_cast<long long>(values_.size()),
                           static_cast<long long>(i)),
            TQ_ERR_USAGE);
    }
    return values_[i];
}

bool tqRecord::isNull(std::size_t i) const {
    at(i);
    return nulls_[i];
}

String tqRecord::toString(std::size_t i) const {
    const String& v = at(i);
    return nulls_[i] ? String(u"NULL") : v;
}

int64_t tqRecord::toInt64(std::size_t i) const {
    const String& v = at(i);
    if (nulls_[i]) return 0;
    try {
        return cpp::lang::Int64::getValue(v);
    } catch (const cpp::lang::FormatException& e) {
        throw tqORMException(String::format(u"value %d of the row is not a number", static_cast<long long>(i)),
                             e, TQ_ERR_BAD_VALUE);
    }
}

int32_t tqRecord::toInt(std::size_t i) const {
    const String& v = at(i);
    if (nulls_[i]) return 0;
    try {
        return cpp::lang::Int::getValue(v);
    } catch (const cpp::lang::FormatException& e) {
        throw tqORMException(
            String::format(u"value %d of the row is not a 32-bit number", static_cast<long long>(i)), e,
            TQ_ERR_BAD_VALUE);
    }
}

bool tqRecord::toBool(std::size_t i) const { return toInt64(i) != 0; }

}  // namespace tqorm
