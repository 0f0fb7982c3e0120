// Direct access to a tqRecord's and a tqResultRow's values, for the layer's
// own hot paths: a result row is converted straight into the record's
// buffer, and a table object loads from the buffer, or from the server's
// row, without a String per value on the way.
// Internal to the mapping layer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "corra/string.h"
#include "relmap/database.h"

namespace tqorm {

class tqRecordAccess {
public:
    // Appends the records of one result of `rows` rows of `columns` values
    // each to `out`. Each value is converted once, as String::fromUtf8
    // converts it, straight into the one block the records share.
    class ResultRows {
    public:
        ResultRows(std::vector<tqRecord>& out, std::size_t rows, unsigned columns)
            : out_(out), block_(std::make_shared<tqRecord::Block>()), rowsLeft_(rows), columns_(columns) {
            block_->values.reserve(rows * columns);
            out_.reserve(out_.size() + rows);
        }

        // One row: `columns` UTF-8 values (null for NULL) of lengths[i] bytes.
        void add(char* const* values, const unsigned long* lengths) {
            std::size_t bytes = 0;
            for (unsigned i = 0; i < columns_; ++i) bytes += lengths[i];
            // No byte gives more than one unit. The first row sizes the
            // buffer for the whole result, within a bound: a large first
            // row must not reserve its size for every row.
            constexpr std::size_t kMostReserved = std::size_t{1} << 18;
            const std::size_t hint = rowsLeft_ != 0 && bytes <= kMostReserved / rowsLeft_ ? bytes * rowsLeft_ : 0;
            tqRecord::Block& block = *block_;
            char16_t* const text = block.room(bytes, std::min(hint, kMostReserved));
            std::size_t written = 0;
            tqRecord record;
            record.block_ = block_;
            record.first_ = block.values.size();
            record.count_ = columns_;
            for (unsigned i = 0; i < columns_; ++i) {
                if (values[i] == nullptr) {
                    block.values.push_back(tqRecord::Value{block.used + written, 0, true});
                    continue;
                }
                const std::size_t units = cpp::lang::String::convertFromUtf8(values[i], lengths[i], text + written);
                block.values.push_back(tqRecord::Value{block.used + written, units, false});
                written += units;
            }
            block.used += written;
            if (rowsLeft_ != 0) --rowsLeft_;
            out_.push_back(std::move(record));
        }

    private:
        std::vector<tqRecord>& out_;
        std::shared_ptr<tqRecord::Block> block_;
        std::size_t rowsLeft_;
        unsigned columns_;
    };

    // Value i (below record.size()): its text, empty for NULL.
    static const char16_t* data(const tqRecord& record, std::size_t i) {
        return record.block_->at(value(record, i).begin);
    }
    static std::size_t length(const tqRecord& record, std::size_t i) { return value(record, i).length; }
    static cpp::lang::String text(const tqRecord& record, std::size_t i) { return record.textOf(value(record, i)); }
    static bool isNull(const tqRecord& record, std::size_t i) { return value(record, i).isNull; }

    // The values of a result row: value i (below row.size()) is lengths[i]
    // UTF-8 bytes at values[i], a null pointer for NULL.
    static char* const* values(const tqResultRow& row) { return row.values_; }
    static const unsigned long* lengths(const tqResultRow& row) { return row.lengths_; }

private:
    static const tqRecord::Value& value(const tqRecord& record, std::size_t i) {
        return record.block_->values[record.first_ + i];
    }
};

}  // namespace tqorm
