/*
 * Asks the database whether `name` equals any of `names` under `column`'s comparison; an empty
 * list sends no statement.
 */
#include "core/names.h"

#include "relmap/relmap.h"

bool tqNameEqualsAny(tqorm::tqDatabase* db, const tqorm::tqField& column, const cpp::lang::String& name,
                     const std::vector<cpp::lang::String>& names) {
    if (names.empty()) return false;
    std::vector<tqorm::tqRecord> rows;
    db->execute(tqorm::tqSelectEqualTexts(column, name, names), &rows);
    return !rows.empty();
}
