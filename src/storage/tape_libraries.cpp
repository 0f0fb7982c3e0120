// Tape libraries with their drives and slots; the reading of slot rows,
// which tape sets share.
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/transaction.h"
#include "corra/date.h"
#include "corra/number.h"
#include "relmap/relmap.h"
#include "schema/tape_tables.h"
#include "storage/tape_manager.h"

using cpp::lang::Int;
using cpp::lang::String;

namespace {

// Flag columns hold 0 for true and 1 for false, and read as true only at 0.
int32_t storedFlag(bool value) { return value ? 0 : 1; }
bool storedTrue(const tqorm::tqField& flag) { return !flag.isNull() && flag.getValue().intValue == 0; }

// The decimal text of a number column; a NULL number (a drive without slot)
// reads as the empty text, as the records write it.
String numberText(const tqorm::tqField& number) {
    return number.isNull() ? String() : String::toString(number.getValue().intValue);
}

// The numbers of a drive record as insertTapeLibraryDrives writes them.
struct DriveNumbers {
    int32_t driveNo;
    bool hasSlot;
    int32_t slotNo;
};

DriveNumbers newDriveNumbers(const tqTapeDriverInfo& drive) {
    DriveNumbers numbers{Int::getValue(drive.driveNo), !drive.slotNo.isEmpty(), 0};
    if (numbers.hasSlot) numbers.slotNo = Int::getValue(drive.slotNo);
    return numbers;
}

const char16_t* const kTextTooLong = u"IDS_TAPE_TEXT_TOO_LONG";

// The host's texts an operation writes, against their columns: one that
// does not fit raises kTextTooLong. Each checks what its write stores.

// The library row (insertTapeLibrary, updateTapeLibrary).
void requireLibraryFits(const tqTapeLibInfo& lib) {
    const tqorm::tqTTapeLibraryInfo columns;
    tqRequireFits({{lib.productId, columns.f_lib_product_id},
                   {lib.devName, columns.f_lib_dev_name},
                   {lib.vendor, columns.f_lib_vendor},
                   {lib.changer, columns.f_lib_changer},
                   {lib.devIp, columns.f_lib_dev_ip}},
                  kTextTooLong);
}

// A new drive (insertTapeLibraryDrives).
void requireNewDriveFits(const tqTapeDriverInfo& drive) {
    const tqorm::tqTTapeDrive columns;
    tqRequireFits({{drive.libProductId, columns.f_lib_product_id}, {drive.drivePath, columns.f_drive_path}},
                  kTextTooLong);
}

// A drive's new path (updateTapeDrive); the product id only selects.
void requireDrivePathFits(const tqTapeDriverInfo& drive) {
    const tqorm::tqTTapeDrive columns;
    tqRequireFits(drive.drivePath, columns.f_drive_path, kTextTooLong);
}

// A new slot (insertTapeLibrarySlot).
void requireNewSlotFits(const tqSlotInfo& slot) {
    const tqorm::tqTTapeSlot columns;
    tqRequireFits({{slot.libProductId, columns.f_lib_product_id},
                   {slot.setName, columns.f_set_name},
                   {slot.barcode, columns.f_slot_barcode},
                   {slot.tapeGuid, columns.f_tape_guid}},
                  kTextTooLong);
}

// A slot's new set name and barcode (updataTapeSlot); the product id only
// selects, the tape guid is not written.
void requireSlotChangeFits(const tqSlotInfo& slot) {
    const tqorm::tqTTapeSlot columns;
    tqRequireFits({{slot.setName, columns.f_set_name}, {slot.barcode, columns.f_slot_barcode}}, kTextTooLong);
}

// The whole rows of `row`'s table that `condition` holds for, read into
// `row`.
tqRows wholeRows(tqorm::tqDatabase* db, tqorm::tqTable& row, const tqorm::tqExpr& condition) {
    return tqSelectRows(db, tqSelectOf(row, row.fields, condition));
}

// Appends one drive record per drive of the library; each record's
// libProductId is `recordProductId` when given, else the row's.
void appendDrives(tqorm::tqDatabase* db, const String& productId, const String* recordProductId,
                  std::vector<tqTapeDriverInfo>& drives) {
    tqorm::tqTTapeDrive row;
    wholeRows(db, row, row.f_lib_product_id == productId).forEach([&] {
        tqTapeDriverInfo drive;
        drive.libProductId = recordProductId != nullptr ? *recordProductId : row.f_lib_product_id.getValue().text;
        drive.driveNo = numberText(row.f_drive_libid);
        drive.drivePath = row.f_drive_path.getValue().text;
        drive.slotNo = numberText(row.f_slot_libid);
        // Members the tables do not hold, at the values records from here carry.
        drive.reserved1 = 0;
        drive.reserved2 = 0;
        drive.reserved3 = 10;
        drive.reservedFlag = false;
        drive.worm = storedTrue(row.f_drive_worm);
        drives.push_back(drive);
    });
}

}  // namespace

void tqTapeDBManager::appendSlotRows(const tqorm::tqRawExpr& condition, std::vector<tqSlotInfo>& slots) {
    tqorm::tqTTapeSlot row;
    wholeRows(_database, row, condition).forEach([&] {
        tqSlotInfo slot;
        slot.libProductId = row.f_lib_product_id.getValue().text;
        slot.slotNo = numberText(row.f_slot_libid);
        slot.setName = row.f_set_name.getValue().text;  // NULL reads as empty
        slot.barcode = row.f_slot_barcode.getValue().text;
        slot.tapeGuid = row.f_tape_guid.getValue().text;
        slot.hasTape = storedTrue(row.f_slot_has_tape);
        slot.ioDoor = storedTrue(row.f_slot_iodoor);
        slots.push_back(slot);
    });
}

void tqTapeDBManager::insertTapeLibrary(const tqTapeLibInfo& lib) {
    // Every number and text of the request is checked before the first
    // write.
    for (const tqTapeDriverInfo& drive : lib.drives) newDriveNumbers(drive);
    for (const tqSlotInfo& slot : lib.slots) Int::getValue(slot.slotNo);
    requireLibraryFits(lib);
    for (const tqTapeDriverInfo& drive : lib.drives) requireNewDriveFits(drive);
    for (const tqSlotInfo& slot : lib.slots) requireNewSlotFits(slot);

    // A second library under one product id would share the drives and slots
    // of the first, and deleting either would delete those of both. No row
    // owns a product id: checked through its own index.
    const tqorm::tqTTapeLibraryInfo other;
    const tqNameCheck productFree = tqNameCount(other, other.f_lib_product_id == lib.productId, other.f_lib_id,
                                                tqorm::kIxTapeLibraryByProduct.name())
                                        .refusing(u"IDS_TAPE_LIBRARY_ALREADY_EXIST");
    const auto insert = [&] {
        tqorm::tqTTapeLibraryInfo row(_database);
        row.f_lib_product_id.setValue(lib.productId);
        row.f_lib_dev_name.setValue(lib.devName);
        row.f_lib_vendor.setValue(lib.vendor);
        row.f_lib_changer.setValue(lib.changer);
        row.f_lib_dev_ip.setValue(lib.devIp);
        row.f_lib_type.setValue(lib.type);
        row.f_lib_drive_no.setValue(lib.driveCount);
        row.f_lib_slot_no.setValue(lib.slotCount);
        row.f_lib_chg_time.setValue(cpp::global::Date::getCurrentTime());
        row.f_lib_vtl.setValue(storedFlag(lib.vtl));
        row.insert();
        return row.f_lib_id.getValue().int64Value;
    };
    tqRunTransaction(_database, [&] {
        tqInsertUniqueName(_database, {productFree}, insert);
        for (const tqTapeDriverInfo& drive : lib.drives) insertTapeLibraryDrives(drive);
        for (const tqSlotInfo& slot : lib.slots) insertTapeLibrarySlot(slot);
    });
}

void tqTapeDBManager::updateTapeLibrary(const tqTapeLibInfo& lib) {
    for (const tqTapeDriverInfo& drive : lib.drives) {
        Int::getValue(drive.driveNo);
        Int::getValue(drive.slotNo);
    }
    for (const tqSlotInfo& slot : lib.slots) Int::getValue(slot.slotNo);
    requireLibraryFits(lib);
    for (const tqTapeDriverInfo& drive : lib.drives) requireDrivePathFits(drive);
    for (const tqSlotInfo& slot : lib.slots) requireSlotChangeFits(slot);

    tqRunTransaction(_database, [&] {
        tqorm::tqTTapeLibraryInfo row(_database);
        row.f_lib_product_id.setValue(lib.productId);
        row.get();
        row.f_lib_vtl.setValue(storedFlag(lib.vtl));
        row.f_lib_dev_ip.setValue(lib.devIp);
        row.f_lib_dev_name.setValue(lib.devName);
        row.f_lib_changer.setValue(lib.changer);
        row.f_lib_product_id.setValue(lib.productId);
        row.f_lib_type.setValue(lib.type);
        row.f_lib_vendor.setValue(lib.vendor);
        row.f_lib_drive_no.setValue(lib.driveCount);
        row.f_lib_slot_no.setValue(lib.slotCount);
        row.f_lib_chg_time.setValue(cpp::global::Date::getCurrentTime());
        row.update();
        for (const tqTapeDriverInfo& drive : lib.drives) updateTapeDrive(drive);
        for (const tqSlotInfo& slot : lib.slots) updataTapeSlot(slot);
    });
}

void tqTapeDBManager::delTapeLibrary(const String& productId) {
    tqRunTransaction(_database, [&] {
        tqorm::tqTTapeLibraryInfo row(_database);
        row.f_lib_product_id.setValue(productId);
        row.get();
        row.del();
        delTapeDrives(productId);
        delTapeSlots(productId);
    });
}

void tqTapeDBManager::getTapeLibraryList(std::vector<tqTapeLibInfo>& libs) {
    tqorm::tqTTapeLibraryInfo row;
    wholeRows(_database, row, tqorm::tqRawExpr()).forEach([&] {
        tqTapeLibInfo lib;
        getTapeLibInfoByLibId(row.f_lib_product_id.getValue().text, lib);
        libs.push_back(lib);
    });
}

void tqTapeDBManager::getTapeLibInfoByLibId(const String& productId, tqTapeLibInfo& lib) {
    tqorm::tqTTapeLibraryInfo row(_database);
    row.f_lib_product_id.setValue(productId);
    row.find();
    lib.productId = productId;
    lib.devName = row.f_lib_dev_name.getValue().text;
    lib.vendor = row.f_lib_vendor.getValue().text;
    lib.changer = row.f_lib_changer.getValue().text;
    lib.devIp = row.f_lib_dev_ip.getValue().text;
    lib.type = row.f_lib_type.getValue().intValue;
    lib.driveCount = row.f_lib_drive_no.getValue().intValue;
    lib.slotCount = row.f_lib_slot_no.getValue().intValue;
    lib.vtl = storedTrue(row.f_lib_vtl);

    appendDrives(_database, productId, &productId, lib.drives);
    const std::size_t first = lib.slots.size();
    const tqorm::tqTTapeSlot slotColumns;
    appendSlotRows(tqorm::tqRawExpr(slotColumns.f_lib_product_id == productId), lib.slots);
    for (std::size_t i = first; i < lib.slots.size(); ++i) lib.slots[i].libProductId = productId;
}

void tqTapeDBManager::insertTapeLibraryDrives(const tqTapeDriverInfo& drive) {
    const DriveNumbers numbers = newDriveNumbers(drive);
    requireNewDriveFits(drive);
    // Drives belong to a library by its product id, which a library row need
    // not hold yet: no row owns the path. Checked through the index of
    // (product id, path). Plain texts, not catalogue keys, in the words hosts
    // have always received and may match on (the slot's too); so they keep
    // them.
    const tqorm::tqTTapeDrive other;
    const tqNameCheck pathFree =
        tqNameCount(other, other.f_lib_product_id == drive.libProductId && other.f_drive_path == drive.drivePath,
                    other.f_drive_id, tqorm::kIxTapeDriveByPath.name())
            .refusingWith(u"the drive already exist");
    const auto insert = [&] {
        tqorm::tqTTapeDrive row(_database);
        row.f_lib_product_id.setValue(drive.libProductId);
        row.f_drive_path.setValue(drive.drivePath);
        row.f_drive_libid.setValue(numbers.driveNo);
        if (numbers.hasSlot) row.f_slot_libid.setValue(numbers.slotNo);
        row.insert();
        return row.f_drive_id.getValue().int64Value;
    };
    tqRunTransaction(_database, [&] { tqInsertUniqueName(_database, {pathFree}, insert); });
}

void tqTapeDBManager::insertTapeLibrarySlot(const tqSlotInfo& slot) {
    const int32_t slotNo = Int::getValue(slot.slotNo);
    requireNewSlotFits(slot);
    // As a drive, through the index of (product id, number).
    const tqorm::tqTTapeSlot other;
    const tqNameCheck numberFree =
        tqNameCount(other, other.f_lib_product_id == slot.libProductId && tqEquals(other.f_slot_libid, slotNo),
                    other.f_slot_id, tqorm::kIxTapeSlotByNumber.name())
            .refusingWith(u"the slot already exist");
    const auto insert = [&] {
        tqorm::tqTTapeSlot row(_database);
        row.f_lib_product_id.setValue(slot.libProductId);
        row.f_slot_libid.setValue(slotNo);
        if (!slot.setName.isEmpty()) row.f_set_name.setValue(slot.setName);
        row.f_slot_has_tape.setValue(storedFlag(slot.hasTape));
        row.f_slot_iodoor.setValue(storedFlag(slot.ioDoor));
        row.f_slot_barcode.setValue(slot.barcode);
        if (!slot.tapeGuid.isEmpty()) row.f_tape_guid.setValue(slot.tapeGuid);
        row.insert();
        return row.f_slot_id.getValue().int64Value;
    };
    tqRunTransaction(_database, [&] { tqInsertUniqueName(_database, {numberFree}, insert); });
}

void tqTapeDBManager::updateTapeDrive(const tqTapeDriverInfo& drive) {
    const int32_t driveNo = Int::getValue(drive.driveNo);
    const int32_t slotNo = Int::getValue(drive.slotNo);
    requireDrivePathFits(drive);
    tqorm::tqTTapeDrive row;
    row.f_drive_path.setValue(drive.drivePath);
    row.f_slot_libid.setValue(slotNo);
    // Found plainly, written by key: no index leads with the drive's number,
    // and the library's index would lock all its drives.
    tqUpdateFound(_database, row, {&row.f_drive_path, &row.f_slot_libid}, row.f_drive_id,
                  row.f_lib_product_id == drive.libProductId && tqEquals(row.f_drive_libid, driveNo));
}

void tqTapeDBManager::updataTapeSlot(const tqSlotInfo& slot) {
    const int32_t slotNo = Int::getValue(slot.slotNo);
    requireSlotChangeFits(slot);
    tqorm::tqTTapeSlot row;
    // An empty set name is written as empty: the slot leaves its set.
    row.f_set_name.setValue(slot.setName);
    row.f_slot_has_tape.setValue(storedFlag(slot.hasTape));
    row.f_slot_iodoor.setValue(storedFlag(slot.ioDoor));
    row.f_slot_barcode.setValue(slot.barcode);
    tqUpdateWhere(_database, row, {&row.f_set_name, &row.f_slot_has_tape, &row.f_slot_iodoor, &row.f_slot_barcode},
                  row.f_lib_product_id == slot.libProductId && tqEquals(row.f_slot_libid, slotNo));
}

void tqTapeDBManager::delTapeDrives(const String& productId) {
    const tqorm::tqTTapeDrive row;
    tqDeleteWhere(_database, row, row.f_lib_product_id == productId);
}

void tqTapeDBManager::delTapeSlots(const String& productId) {
    const tqorm::tqTTapeSlot row;
    tqDeleteWhere(_database, row, row.f_lib_product_id == productId);
}

void tqTapeDBManager::getTapeDrivesList(const String& productId, std::vector<tqTapeDriverInfo>& drives) {
    appendDrives(_database, productId, nullptr, drives);
}

void tqTapeDBManager::getTapeSlotsList(const String& productId, std::vector<tqSlotInfo>& slots) {
    const std::size_t first = slots.size();
    const tqorm::tqTTapeSlot columns;
    appendSlotRows(tqorm::tqRawExpr(columns.f_lib_product_id == productId), slots);
    // This list leaves the tape guid out.
    for (std::size_t i = first; i < slots.size(); ++i) slots[i].tapeGuid = String();
}

void tqTapeDBManager::getTapeDriveInfo(const String& /*productId*/, const int32_t& /*driveNo*/,
                                       tqTapeDriverInfo /*drive*/) {
    // The record is the caller's copy: whatever were read into it would be
    // lost, so nothing is read.
}
