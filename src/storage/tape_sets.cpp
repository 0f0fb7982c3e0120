// Tapes and tape sets.
#include <vector>

#include "core/column_text.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/table_loading.h"
#include "core/transaction.h"
#include "corra/number.h"
#include "relmap/relmap.h"
#include "schema/tape_job_tables.h"
#include "schema/tape_tables.h"
#include "storage/tape_manager.h"
#include "storage/tape_rows.h"

using cpp::lang::Int;
using cpp::lang::String;

namespace {

// The block size a set is stored with when it is added, and once it has been
// rewritten.
const int32_t kNewSetBlockSize = 9;
const int32_t kUpdatedSetBlockSize = 10;

// A plain text, not a catalogue key, in the words hosts have always received
// and may match on; so it keeps them, unlike the catalogue's voice.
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
    row.f_set_name.setValue(setName);
    tqUpdateWhere(db, row, {&row.f_set_name},
                  row.f_lib_product_id == libProductId && tqEquals(row.f_slot_libid, slotNo));
}

// Takes every slot that carries the set's name out of the set, in every
// library.
void releaseSlots(tqorm::tqDatabase* db, const String& setName) {
    tqorm::tqTTapeSlot row;
    row.f_set_name.setValue(String());
    tqUpdateWhere(db, row, {&row.f_set_name}, row.f_set_name == setName);
}

// The check that no other set is stored under `name` (set names are the
// sets' own, in every library: no row owns them), through the name's index,
// the rows of `other`.
tqNameCheck setNameFree(const tqorm::tqTTapeSet& other, const String& name) {
    return tqNameCount(other, other.f_set_name == name, other.f_set_id, tqorm::kIxTapeSetByName.name())
        .refusingWith(kSetNameTaken);
}

// Loads the set `setId` into `row` and locks it until the caller's
// transaction ends, before its slots are moved: an update and a deletion of
// one set at once run one after the other, and the later one finds the set
// as the earlier one left it (or finds none: the mapping layer's "no row",
// as get raises it). A failing select raises its tqORMException.
void getSetLocked(tqorm::tqDatabase* db, tqorm::tqTTapeSet& row, int64_t setId) {
    if (!tqTryLockWholeRow(db, row, tqEquals(row.f_set_id, setId))) {
        throw tqorm::tqORMException(String(u"no tape set has the id"), tqorm::TQ_ERR_NO_ROW);
    }
}

}  // namespace

// Tapes.

void tqTapeDBManager::insertTape(const tqTapeInfo& tape) {
    tqorm::tqTTapeInfo row(_database);
    tqRequireFits(tape.guid, row.f_tape_guid, kTextTooLong);
    row.f_tape_guid.setValue(tape.guid);
    tqFillRow(row, tape);
    row.insert();
}

void tqTapeDBManager::updateTapeInfo(const tqTapeInfo& tape) {
    tqorm::tqTTapeInfo row(_database);
    row.f_tape_guid.setValue(tape.guid);
    row.get();
    tqFillRow(row, tape);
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

    const tqorm::tqTTapeSet other;
    tqRunTransaction(_database, [&] {
        // The name is looked for again once the slots are moved too: the
        // locked look takes the gaps beside the name in its index, where
        // other sets' names go, and a write that holds them waits for nothing
        // after.
        tqInsertUniqueName(_database, {setNameFree(other, set.name)}, [&] {
            tqorm::tqTTapeSet row(_database);
            tqFillRow(row, set);
            row.f_client_ip.setValue(set.clientIp);
            row.f_set_block_size.setValue(kNewSetBlockSize);
            row.insert();
            for (int32_t slotNo : slots) assignSlot(_database, set.name, set.libProductId, slotNo);
            return row.f_set_id.getValue().int64Value;
        });
    });
}

void tqTapeDBManager::updateTapeSet(const tqTapeSetInfo& set) {
    const std::vector<int32_t> slots = slotNumbers(set);
    requireSetFits(set, false);

    tqRunTransaction(_database, [&] {
        // The set's row, then the name (as insertTapeSet, looked for again
        // beside the renamed set, last).
        tqorm::tqTTapeSet row(_database);
        getSetLocked(_database, row, set.id);
        const String storedName = row.f_set_name.getValue().text;
        const auto write = [&] {
            releaseSlots(_database, storedName);
            tqFillRow(row, set);
            row.f_set_block_size.setValue(kUpdatedSetBlockSize);
            row.update();
            for (int32_t slotNo : slots) assignSlot(_database, set.name, set.libProductId, slotNo);
        };
        // Slots belong to a set by name: two sets of one name would share them,
        // and releasing either would empty both. A set that keeps its name is
        // not checked.
        if (set.name == storedName) return write();
        const tqorm::tqTTapeSet other;
        tqRenameUniqueName(_database, {setNameFree(other, set.name)}, set.id, write);
    });
}

void tqTapeDBManager::delTapeSet(const int64_t& setId) {
    tqRunTransaction(_database, [&] {
        tqorm::tqTTapeSet row(_database);
        getSetLocked(_database, row, setId);
        releaseSlots(_database, row.f_set_name.getValue().text);
        row.del();
    });
}

tqTapeSetInfo tqTapeDBManager::getTapeSetInfo(const int64_t& setId) {
    tqorm::tqTTapeSet row(_database);
    row.f_set_id.setValue(setId);
    row.get();
    tqTapeSetInfo set = tqInfoOf<tqTapeSetInfo>(row);
    completeTapeSet(set);
    return set;
}

tqTapeSetInfo tqTapeDBManager::getTapeSetInfoByJobId(int64_t& jobId) {
    tqorm::tqTTapeJob tapeJob(_database);
    tapeJob.f_job_id.setValue(jobId);
    // Callers of this lookup catch the library's plain exception.
    tqWithPlainErrors([&] { tapeJob.find(); });
    const int64_t setId = tapeJob.f_tape_set_id.getValue().int64Value;
    tqorm::tqTTapeSet row(_database);
    row.f_set_id.setValue(setId);
    row.get();
    tqTapeSetInfo set = tqInfoOf<tqTapeSetInfo>(row);
    completeTapeSet(set);
    return set;
}

void tqTapeDBManager::getTapeSetList(std::vector<tqTapeSetInfo>& sets) {
    tqorm::tqTTapeSet source;
    const tqLoadedTables<tqorm::tqTTapeSet> rows =
        tqLoadTables<tqorm::tqTTapeSet>(_database, tqSelectOf(source, source.fields));
    for (const auto& row : rows) {
        tqTapeSetInfo set = tqInfoOf<tqTapeSetInfo>(*row);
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
