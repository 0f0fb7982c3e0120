// Results kept as the client library stored them, and their rows.
#include <mysql.h>

#include <utility>

#include "relmap/database.h"
#include "relmap/exception.h"
#include "sql_text.h"

namespace tqorm {

using cpp::lang::String;

// i is checked against the row's column count.
void tqResultRow::check(std::size_t i) const {
    if (i >= count_) {
        throw tqORMException(
            String::format(u"a row of %d values has no value %d", static_cast<long long>(count_),
                           static_cast<long long>(i)),
            TQ_ERR_USAGE);
    }
}

bool tqResultRow::isNull(std::size_t i) const {
    check(i);
    // The client library gives a null pointer for NULL.
    return values_[i] == nullptr;
}

String tqResultRow::toString(std::size_t i) const {
    check(i);
    // Non-null text is lengths_[i] UTF-8 bytes, converted to a String.
    return values_[i] == nullptr ? String(u"NULL") : tqTextOfUtf8(values_[i], lengths_[i]);
}

int64_t tqResultRow::toInt64(std::size_t i) const {
    check(i);
    if (values_[i] == nullptr) return 0;
    int64_t number = 0;
    // The fast path parses the raw UTF-8 bytes without building a String.
    if (tqParseCanonicalInteger(values_[i], lengths_[i], false, number)) return number;
    return tqInt64OfRowText(tqTextOfUtf8(values_[i], lengths_[i]), i);
}

tqResult::~tqResult() { release(); }

// The source is left empty, so its destructor frees nothing.
tqResult::tqResult(tqResult&& other) noexcept
    : result_(std::exchange(other.result_, nullptr)),
      rows_(std::exchange(other.rows_, 0)),
      columns_(std::exchange(other.columns_, 0)),
      next_(std::exchange(other.next_, 0)),
      starts_(std::move(other.starts_)) {}

tqResult& tqResult::operator=(tqResult&& other) noexcept {
    if (this != &other) {
        // The current result is freed before the other's is taken.
        release();
        result_ = std::exchange(other.result_, nullptr);
        rows_ = std::exchange(other.rows_, 0);
        columns_ = std::exchange(other.columns_, 0);
        next_ = std::exchange(other.next_, 0);
        starts_ = std::move(other.starts_);
    }
    return *this;
}

void tqResult::release() noexcept {
    // A stored result no longer refers to its connection: it may go after
    // the connection was reused or closed.
    if (result_ != nullptr) mysql_free_result(result_);
    result_ = nullptr;
    rows_ = 0;
    columns_ = 0;
    next_ = 0;
    starts_.clear();
}

// A null result, such as from a statement that returns no rows, leaves 0 rows and 0 columns.
void tqResult::adopt(st_mysql_res* result) {
    release();
    result_ = result;
    if (result_ != nullptr) {
        rows_ = static_cast<std::size_t>(mysql_num_rows(result_));
        columns_ = mysql_num_fields(result_);
    }
}

// Although const, this moves the library's row cursor and changes next_ and starts_, so one
// result's rows must not be read from two threads at once.
tqResultRow tqResult::row(std::size_t i) const {
    if (i >= rows_) {
        throw tqORMException(String::format(u"a result of %d rows has no row %d", static_cast<long long>(rows_),
                                            static_cast<long long>(i)),
                             TQ_ERR_USAGE);
    }
    // Reading in order needs no seek: i equal to next_ means the cursor already stands at row i.
    if (i != next_) {
        // Out of order: the start of every row is noted once (the library
        // keeps its rows in a list), then each row is one step away.
        if (starts_.empty()) {
            starts_.reserve(rows_);
            // Rewinds, then walks every row once to note its position, which leaves the cursor at
            // the end until the seek below.
            mysql_data_seek(result_, 0);
            for (std::size_t k = 0; k < rows_; ++k) {
                starts_.push_back(mysql_row_tell(result_));
                mysql_fetch_row(result_);
            }
        }
        mysql_row_seek(result_, starts_[i]);
    }
    // The row's pointers belong to result_ and stay valid only until release or adopt frees it.
    MYSQL_ROW values = mysql_fetch_row(result_);
    const unsigned long* lengths = mysql_fetch_lengths(result_);
    next_ = i + 1;
    return tqResultRow(values, lengths, columns_);
}

}  // namespace tqorm
