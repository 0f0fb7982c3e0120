// Tapes and tape sets.
#include <vector>

#include "core/column_text.h"
#include "core/table_loading.h"
#include "core/transaction.h"
#include "corra/number.h"
#include "relmap/relmap.h"
#include "schema/tape_job_tables.h"
#include "schema/tape_tables.h"
#include "storage/tape_manager.h"

using cpp::lang::Int;
using cpp::lang::String;

namespace {

// Flag columns hold 0 for true and 1 for false.
int32_t storedFlag(bool value) { return value ? 0 : 1; }

// The block size a set is stored with when it is added, and once it has been
// rewritten.
const int32_t kNewSetBlockSize = 9;
const int32_t kUpdatedSetBlockSize = 10;

const char16_t* const kSetNameTaken = u"this name of tape set is already exist!";
const char16_t* const kTextTooLong = u"IDS_TAPE_TEXT_TOO_LONG";

// The texts of a set record its write stores, against their columns (the
// slots take the name too, in a column as long); one that does not fit
// raises kTextTooLong. An update keeps the stored client address.
void requireSetFits(const tqTapeSetInfo& set, bool withClientIp) {
    const tqorm::tqTTapeSet columns;
    tqRequireFits({{set.name, columns.f_set_name},
                   {set.prefix, columns.f_set_prefix},
                   {set.libProductId, columns.f_lib_product_id}},
                  kTextTooLong);
    if (withClientIp) tqRequireFits(set.clientIp, columns.f_client_ip, kTextTooLong);
}

// The slot numbers of a set record, all checked before anything is written.
std::vector<int32_t> slotNumbers(const tqTapeSetInfo& set) {
    std::vector<int32_t> numbers;
    numbers.reserve(set.slots.size());
    for (const tqSlotInfo& slot : set.slots) numbers.push_back(Int::getValue(slot.slotNo));
    return numbers;
}

// Moves the slot `slotNo` of the set's library into the set, out of whichever
// set it was in. Only the slot number of a listed slot counts: the slot is
// looked for in the set's own library.
void assignSlot(tqorm::tqDatabase* db, const String& setName, const String& libProductId, int32_t slotNo) {
    tqorm::tqTTapeSlot row;
    tqorm::tqUpdate update;
    update.addSource(row);
    row.f_set_name.setValue(setName);
    update.fields.push_back(&row.f_set_name);
    update.condition =
        tqorm::tqRawExpr(row.f_lib_product_id == libProductId && row.f_slot_libid == String::toString(slotNo));
    db->execute(update);
}

// Takes every slot that carries the set's name out of the set, in every
// library.
void releaseSlots(tqorm::tqDatabase* db, const String& setName) {
    tqorm::tqTTapeSlot row;
    tqorm::tqUpdate update;
    update.addSource(row);
    row.f_set_name.setValue(String());
    update.fields.push_back(&row.f_set_name);
    update.condition = tqorm::tqRawExpr(row.f_set_name == setName);
    db->execute(update);
}

// Whether a set other than `setId` is stored under `name`.
bool nameHeldByOtherSet(tqorm::tqDatabase* db, const String& name, int64_t setId) {
    tqorm::tqTTapeSet row;
    tqorm::tqSelect select;
    select.addSource(row);
    select.fields.push_back(&row.f_set_id);
    select.condition = tqorm::tqRawExpr(row.f_set_name == name && row.f_set_id != String::toString(setId));
    select.limit = 1;
    std::vector<tqorm::tqRecord> records;
    db->execute(select, &records);
    return !records.empty();
}

// The record of a set row, without its slots and library.
tqTapeSetInfo setColumns(const tqorm::tqTTapeSet& row, int64_t setId) {
    tqTapeSetInfo set;
    set.id = setId;
    set.name = row.f_set_name.getValue().text;
    set.prefix = row.f_set_prefix.getValue().text;
    set.createTime = row.f_set_create_time.getValue().int64Value;
    set.modifyTime = row.f_set_modify_time.getValue().int64Value;
    set.appendLimit = row.f_set_appe_limit.getValue().int64Value;
    set.overwriteLimit = row.f_set_ovwrite_limit.getValue().int64Value;
    set.libProductId = row.f_lib_product_id.getValue().text;
    set.clientIp = row.f_client_ip.getValue().text;
    return set;
}

}  // namespace

// Tapes.

void tqTapeDBManager::insertTape(const tqTapeInfo& tape) {
    tqorm::tqTTapeInfo row(_database);
    tqRequireFits(tape.guid, row.f_tape_guid, kTextTooLong);
    row.f_tape_guid.setValue(tape.guid);
    row.f_tape_worm.setValue(storedFlag(tape.worm));
    row.f_tape_erased.setValue(storedFlag(tape.erased));
    row.f_tape_dirty.setValue(storedFlag(tape.dirty));
    row.f_tape_first_write.setValue(tape.firstWrite);
    row.f_tape_last_write.setValue(tape.lastWrite);
    row.f_tape_capacity.setValue(tape.capacity);
    row.f_tape_used.setValue(tape.used);
    row.insert();
}

void tqTapeDBManager::updateTapeInfo(const tqTapeInfo& tape) {
    tqorm::tqTTapeInfo row(_database);
    row.f_tape_guid.setValue(tape.guid);
    row.get();
    row.f_tape_worm.setValue(storedFlag(tape.worm));
    row.f_tape_erased.setValue(storedFlag(tape.erased));
    row.f_tape_dirty.setValue(storedFlag(tape.dirty));
    row.f_tape_first_write.setValue(tape.firstWrite);
    row.f_tape_last_write.setValue(tape.lastWrite);
    row.f_tape_capacity.setValue(tape.capacity);
    row.f_tape_used.setValue(tape.used);
    row.update();
}

void tqTapeDBManager::delTape(const String& guid) {
    tqorm::tqTTapeInfo row(_database);
    row.f_tape_guid.setValue(guid);
    row.get();
    row.del();
}

// Tape sets.

void tqTapeDBManager::insertTapeSet(const tqTapeSetInfo& set) {
    const std::vector<int32_t> slots = slotNumbers(set);
    requireSetFits(set, true);

    tqRunTransaction(_database, [&] {
        tqorm::tqTTapeSet row(_database);
        row.f_set_name.setValue(set.name);
        if (row.tryFind()) throw cpp::lang::Exception(kSetNameTaken);
        row.f_set_prefix.setValue(set.prefix);
        row.f_lib_product_id.setValue(set.libProductId);
        row.f_set_create_time.setValue(set.createTime);
        row.f_set_modify_time.setValue(set.modifyTime);
        row.f_set_appe_limit.setValue(set.appendLimit);
        row.f_set_ovwrite_limit.setValue(set.overwriteLimit);
        row.f_client_ip.setValue(set.clientIp);
        row.f_set_block_size.setValue(kNewSetBlockSize);
        row.insert();
        for (int32_t slotNo : slots) assignSlot(_database, set.name, set.libProductId, slotNo);
    });
}

void tqTapeDBManager::updateTapeSet(const tqTapeSetInfo& set) {
    const std::vector<int32_t> slots = slotNumbers(set);
    requireSetFits(set, false);

    tqRunTransaction(_database, [&] {
        tqorm::tqTTapeSet row(_database);
        row.f_set_id.setValue(set.id);
        row.get();
        const String storedName = row.f_set_name.getValue().text;
        // Slots belong to a set by name: two sets of one name would share them,
        // and releasing either would empty both. A set that keeps its name is
        // not checked.
        if (set.name != storedName && nameHeldByOtherSet(_database, set.name, set.id)) {
            throw cpp::lang::Exception(kSetNameTaken);
        }
        releaseSlots(_database, storedName);
        row.f_set_name.setValue(set.name);
        row.f_set_prefix.setValue(set.prefix);
        row.f_lib_product_id.setValue(set.libProductId);
        row.f_set_create_time.setValue(set.createTime);
        row.f_set_modify_time.setValue(set.modifyTime);
        row.f_set_appe_limit.setValue(set.appendLimit);
        row.f_set_ovwrite_limit.setValue(set.overwriteLimit);
        row.f_set_block_size.setValue(kUpdatedSetBlockSize);
        row.update();
        for (int32_t slotNo : slots) assignSlot(_database, set.name, set.libProductId, slotNo);
    });
}

void tqTapeDBManager::delTapeSet(const int64_t& setId) {
    tqRunTransaction(_database, [&] {
        tqorm::tqTTapeSet row(_database);
        row.f_set_id.setValue(setId);
        row.get();
        releaseSlots(_database, row.f_set_name.getValue().text);
        row.del();
    });
}

tqTapeSetInfo tqTapeDBManager::getTapeSetInfo(const int64_t& setId) {
    tqorm::tqTTapeSet row(_database);
    row.f_set_id.setValue(setId);
    row.get();
    tqTapeSetInfo set = setColumns(row, setId);
    completeTapeSet(set);
    return set;
}

tqTapeSetInfo tqTapeDBManager::getTapeSetInfoByJobId(int64_t& jobId) {
    tqorm::tqTTapeJob tapeJob(_database);
    tapeJob.f_job_id.setValue(jobId);
    try {
        tapeJob.find();
    } catch (const cpp::lang::Exception& e) {
        // Callers of this lookup catch the library's plain exception.
        throw cpp::lang::Exception(e);
    }
    const int64_t setId = tapeJob.f_tape_set_id.getValue().int64Value;
    tqorm::tqTTapeSet row(_database);
    row.f_set_id.setValue(setId);
    row.get();
    tqTapeSetInfo set = setColumns(row, setId);
    completeTapeSet(set);
    return set;
}

void tqTapeDBManager::getTapeSetList(std::vector<tqTapeSetInfo>& sets) {
    tqorm::tqTTapeSet source;
    tqorm::tqSelect select;
    select.addSource(source);
    select.addFields(&source.fields);
    std::vector<tqorm::tqRecord> records;
    _database->execute(select, &records);

    const tqLoadedTables<tqorm::tqTTapeSet> rows = tqLoadTables<tqorm::tqTTapeSet>(records);
    for (const std::unique_ptr<tqorm::tqTTapeSet>& row : rows) {
        tqTapeSetInfo set = setColumns(*row, row->f_set_id.getValue().int64Value);
        completeTapeSet(set);
        sets.push_back(set);
    }
}

void tqTapeDBManager::completeTapeSet(tqTapeSetInfo& set) {
    // The slots of a set are found by its name alone, in every library.
    const tqorm::tqTTapeSlot columns;
    appendSlotRows(tqorm::tqRawExpr(columns.f_set_name == set.name), set.slots);
    getTapeLibInfoByLibId(set.libProductId, set.lib);
}
