#include "core/rows.h"

#include "relmap/table.h"

void tqRows::load(std::size_t i) const { tqorm::tqLoadFields(records_.at(i), members_); }

bool tqRows::loadFirst() const {
    if (records_.empty()) return false;
    load(0);
    return true;
}
