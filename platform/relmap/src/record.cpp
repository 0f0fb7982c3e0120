/*
 * Stores a row's values as UTF-16 text in a Block that several records can share. A record sees
 * count_ entries starting at first_ in the block's value list, and each entry gives an offset, a
 * length and a null flag into the text buffer. Records of one result share one block, so append
 * first moves the record into its own block, unless this record is the block's only user and its
 * values are the last in the list. The getters check the index and read straight from the buffer,
 * and the integer getters try a fast parse before the general one.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include "corra/number.h"
#include "record_access.h"
#include "relmap/database.h"
#include "relmap/exception.h"
#include "sql_text.h"

namespace tqorm {

using cpp::lang::String;

// Returns free space for units at offset used, without advancing used; the caller does that. When
// growing, the new size is the largest of the need, double the capacity, and hint. With capacity
// 100, used 90 and units 20, it grows to 200.
char16_t* tqRecord::Block::room(std::size_t units, std::size_t hint) {
    if (capacity - used < units) {
        const std::size_t grown = std::max({used + units, capacity * 2, hint});
        std::unique_ptr<char16_t[]> bigger(new char16_t[grown]);
        if (used != 0) std::memcpy(bigger.get(), text.get(), used * sizeof(char16_t));
        text = std::move(bigger);
        capacity = grown;
    }
    return text.get() + used;
}

tqRecord::Block& tqRecord::ownBlock() {
    // Written in place only when nothing else reads the block: records of
    // one result may be read by other threads while this one is changed.
    if (block_ && block_.use_count() == 1 && first_ + count_ == block_->values.size()) return *block_;
    auto own = std::make_shared<Block>();
    if (block_) {
        // The extra slot is for the value about to be appended.
        own->values.reserve(count_ + 1);
        for (std::size_t k = 0; k < count_; ++k) {
            const Value& v = block_->values[first_ + k];
            if (v.length != 0) {
                std::memcpy(own->room(v.length), block_->at(v.begin), v.length * sizeof(char16_t));
            }
            // Copied values get new offsets in the fresh buffer.
            own->values.push_back(Value{own->used, v.length, v.isNull});
            own->used += v.length;
        }
    }
    block_ = std::move(own);
    // The fresh block holds only this record's values, so they start at 0.
    first_ = 0;
    return *block_;
}

void tqRecord::append(const String& value, bool isNull) {
    Block& block = ownBlock();
    // NULL stores no text.
    const std::size_t length = isNull ? 0 : value.getLength();
    if (length != 0) std::memcpy(block.room(length), value.getBuffer(), length * sizeof(char16_t));
    // Values hold offsets, not pointers, so room reallocating the buffer leaves earlier values
    // valid.
    block.values.push_back(Value{block.used, length, isNull});
    block.used += length;
    ++count_;
}

const tqRecord::Value& tqRecord::at(std::size_t i) const {
    if (i >= count_) {
        throw tqORMException(
            String::format(u"a row of %d values has no value %d", static_cast<long long>(count_),
                           static_cast<long long>(i)),
            TQ_ERR_USAGE);
    }
    return block_->values[first_ + i];
}

String tqRecord::textOf(const Value& value) const { return String(block_->at(value.begin), value.length); }

bool tqRecord::isNull(std::size_t i) const { return at(i).isNull; }

String tqRecord::toString(std::size_t i) const {
    const Value& v = at(i);
    // NULL renders as the word NULL, the same as a stored text NULL; use isNull to tell them
    // apart.
    return v.isNull ? String(u"NULL") : textOf(v);
}

int64_t tqRecord::toInt64(std::size_t i) const {
    const Value& v = at(i);
    // NULL reads as 0, the same as a stored 0.
    if (v.isNull) return 0;
    int64_t number = 0;
    // The fast path parses the buffer without building a String. Otherwise the text goes to
    // tqInt64OfRowText together with the index.
    if (tqParseCanonicalInteger(block_->at(v.begin), v.length, false, number)) return number;
    return tqInt64OfRowText(textOf(v), i);
}

int32_t tqRecord::toInt(std::size_t i) const {
    const Value& v = at(i);
    if (v.isNull) return 0;
    int64_t number = 0;
    // The fast path is called with true for the 32-bit case, and its result is cast to int32_t.
    if (tqParseCanonicalInteger(block_->at(v.begin), v.length, true, number)) return static_cast<int32_t>(number);
    try {
        // The fallback parse; its format error is rethrown with the value's index.
        return cpp::lang::Int::getValue(textOf(v));
    } catch (const cpp::lang::FormatException& e) {
        throw tqORMException(
            String::format(u"value %d of the row is not a 32-bit number", static_cast<long long>(i)), e,
            TQ_ERR_BAD_VALUE);
    }
}

// NULL gives false and any non-zero number gives true. Text that is not a number throws through
// toInt64.
bool tqRecord::toBool(std::size_t i) const { return toInt64(i) != 0; }

}  // namespace tqorm
