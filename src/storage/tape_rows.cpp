/*
 * Copies tape and tape-set records into their table objects and reads set rows back. The insert
 * and update paths in tape_sets.cpp set or look up the key first, call tqFillRow, add their own
 * columns, then write the row. tqFillInfo is only meaningful on a row already loaded. Record flags
 * are turned into the stored form through storedFlag.
 */
#include "storage/tape_rows.h"

namespace {

// Flag columns hold 0 for true and 1 for false.
int32_t storedFlag(bool value) { return value ? 0 : 1; }

}  // namespace

void tqFillRow(tqorm::tqTTapeInfo& row, const tqTapeInfo& tape) {
    // storedFlag(true) yields 0, so a write-once tape stores 0 here and a rewritable one stores 1.
    row.f_tape_worm.setValue(storedFlag(tape.worm));
    row.f_tape_erased.setValue(storedFlag(tape.erased));
    row.f_tape_dirty.setValue(storedFlag(tape.dirty));
    row.f_tape_first_write.setValue(tape.firstWrite);
    row.f_tape_last_write.setValue(tape.lastWrite);
    row.f_tape_capacity.setValue(tape.capacity);
    row.f_tape_used.setValue(tape.used);
}

void tqFillRow(tqorm::tqTTapeSet& row, const tqTapeSetInfo& set) {
    row.f_set_name.setValue(set.name);
    row.f_set_prefix.setValue(set.prefix);
    row.f_lib_product_id.setValue(set.libProductId);
    row.f_set_create_time.setValue(set.createTime);
    row.f_set_modify_time.setValue(set.modifyTime);
    row.f_set_appe_limit.setValue(set.appendLimit);
    row.f_set_ovwrite_limit.setValue(set.overwriteLimit);
}

// Unlike tqFillRow, this reads the id and the client address, so a round trip through both does
// not carry those two members back.
void tqFillInfo(tqTapeSetInfo& set, const tqorm::tqTTapeSet& row) {
    set.id = row.f_set_id.getValue().int64Value;
    set.name = row.f_set_name.getValue().text;
    set.prefix = row.f_set_prefix.getValue().text;
    set.createTime = row.f_set_create_time.getValue().int64Value;
    set.modifyTime = row.f_set_modify_time.getValue().int64Value;
    set.appendLimit = row.f_set_appe_limit.getValue().int64Value;
    set.overwriteLimit = row.f_set_ovwrite_limit.getValue().int64Value;
    set.libProductId = row.f_lib_product_id.getValue().text;
    set.clientIp = row.f_client_ip.getValue().text;
}
