// Direct access to a tqRecord's values, for the layer's own hot paths: a
// result row is converted straight into the record's buffer, and a table
// object loads from the buffer without a String per value on the way.
// Internal to the mapping layer.
#pragma once

#include <cstddef>

#include "corra/string.h"
#include "relmap/database.h"

namespace tqorm {

class tqRecordAccess {
public:
    // Fills the record with one result row of `columns` values (null for
    // NULL) of lengths[i] bytes of UTF-8 each, converted once, straight into
    // the record's buffer, as String::fromUtf8 converts them.
    static void fill(tqRecord& record, unsigned columns, char* const* values, const unsigned long* lengths) {
        std::size_t bytes = 0;
        for (unsigned i = 0; i < columns; ++i) bytes += lengths[i];
        record.values_.reserve(record.values_.size() + columns);
        std::u16string& text = record.text_;
        std::size_t end = text.size();
        text.resize(end + bytes);  // no byte gives more than one unit
        for (unsigned i = 0; i < columns; ++i) {
            if (values[i] == nullptr) {
                record.values_.push_back(tqRecord::Value{end, 0, true});
                continue;
            }
            const std::size_t units = cpp::lang::String::convertFromUtf8(values[i], lengths[i], &text[0] + end);
            record.values_.push_back(tqRecord::Value{end, units, false});
            end += units;
        }
        text.resize(end);
    }
    static void appendNull(tqRecord& record) {
        record.values_.push_back(tqRecord::Value{record.text_.size(), 0, true});
    }

    // Value i (below record.size()): its text, empty for NULL.
    static const char16_t* data(const tqRecord& record, std::size_t i) {
        return record.text_.data() + record.values_[i].begin;
    }
    static std::size_t length(const tqRecord& record, std::size_t i) { return record.values_[i].length; }
    static cpp::lang::String text(const tqRecord& record, std::size_t i) { return record.textOf(record.values_[i]); }
    static bool isNull(const tqRecord& record, std::size_t i) { return record.values_[i].isNull; }
};

}  // namespace tqorm
