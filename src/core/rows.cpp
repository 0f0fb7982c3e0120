/*
 * Fills the column members from one row, and reads the first row when there is one.
 */
#include "core/rows.h"

#include <stdexcept>

#include "relmap/table.h"

void tqRows::load(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("tqRows::load: no such row");
    // Stored records take precedence over result_, matching how size() counts rows.
    if (!records_.empty()) {
        tqorm::tqLoadFields(records_[i], members_);
    } else {
        tqorm::tqLoadFields(result_.row(ordered_ ? order_[i] : i), members_);
    }
}

bool tqRows::loadFirst() const {
    if (empty()) return false;
    load(0);
    return true;
}
