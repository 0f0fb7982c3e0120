// Tape libraries with their drives and slots.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "corra/date.h"
#include "corra/exception.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/exception.h"
#include "storage/tape_manager.h"

namespace {

namespace kt = kelvo::test;
using kt::count;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Builds a drive record from the four fields the tests vary; every other field keeps the value a
// default-constructed tqTapeDriverInfo has.
tqTapeDriverInfo drive(const char16_t* lib, const char16_t* no, const char16_t* path, const char16_t* slot) {
    tqTapeDriverInfo d;
    d.libProductId = lib;
    d.driveNo = no;
    d.drivePath = path;
    d.slotNo = slot;
    return d;
}

// By default the slot has no tape, is no I/O door, and has empty set name, barcode and guid. On
// insert the empty set name and guid end up NULL, while the empty barcode is stored as empty text.
tqSlotInfo slot(const char16_t* lib, const char16_t* no, bool hasTape = false, bool ioDoor = false,
                const char16_t* setName = u"", const char16_t* barcode = u"", const char16_t* guid = u"") {
    tqSlotInfo s;
    s.libProductId = lib;
    s.slotNo = no;
    s.hasTape = hasTape;
    s.ioDoor = ioDoor;
    s.setName = setName;
    s.barcode = barcode;
    s.tapeGuid = guid;
    return s;
}

// A virtual library "LIB-1": two drives (the second without slot) and two
// slots (the first with a tape and nothing else, the second an I/O door of
// set "weekly" holding tape "G-2").
tqTapeLibInfo library(const char16_t* productId = u"LIB-1") {
    tqTapeLibInfo lib;
    lib.productId = productId;
    lib.devName = u"changer-a";
    lib.vendor = u"vendor-a";
    lib.changer = u"/dev/sg0";
    lib.devIp = u"10.0.0.5";
    // The slot count of 3 disagrees with the two listed slots on purpose: the stored count comes
    // from this field, not from the list size.
    lib.type = 2;
    lib.driveCount = 2;
    lib.slotCount = 3;
    lib.vtl = true;
    // The second drive's empty slot number is stored as NULL and reads back as empty text.
    lib.drives = {drive(productId, u"0", u"/dev/nst0", u"1"), drive(productId, u"1", u"/dev/nst1", u"")};
    lib.slots = {slot(productId, u"1", true, false), slot(productId, u"2", false, true, u"weekly", u"BC02", u"G-2")};
    return lib;
}

// The plain exception of a duplicate drive or slot: exactly
// cpp::lang::Exception with the text, no mapped id, no cause.
void expectPlainText(const std::function<void()>& f, const std::string& text) {
    // Catches by the base class, then compares typeid so a subclass of cpp::lang::Exception fails
    // the check too.
    try {
        f();
        // ADD_FAILURE records the failure without leaving the test, so later checks still run.
        ADD_FAILURE() << "no exception; expected " << text;
    } catch (const cpp::lang::Exception& e) {
        EXPECT_EQ(typeid(e), typeid(cpp::lang::Exception)) << e.toString().toUtf8();
        EXPECT_EQ(e.getMessage().toUtf8(), text);
        EXPECT_EQ(e.getErrorId(), cpp::lang::Exception::NO_MAPPED_ERROR_ID);
        EXPECT_EQ(e.getCause(), nullptr);
    }
}

// Only tqorm::tqORMException is caught; any other exception leaves the lambda and fails the test
// through gtest.
void expectNoRow(const std::function<void()>& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const tqorm::tqORMException& e) {
        EXPECT_EQ(e.getErrorId(), tqorm::TQ_ERR_NO_ROW) << e.toString().toUtf8();
    }
}

// Each query returns every value as text, with NULL spelled "NULL", so the rows compare directly
// against string literals.
class TapeLibraries : public kt::ManagersTest<tqTapeDBManager> {
protected:
    Rows drives() {
        // The ORDER BY makes the row order fixed, so whole tables can be compared with one Rows
        // literal.
        return kt::query("SELECT f_lib_product_id, f_drive_libid, f_drive_path, f_slot_libid, f_drive_worm "
                         "FROM t_tape_drive ORDER BY f_lib_product_id, f_drive_libid, f_drive_path");
    }
    Rows slots() {
        return kt::query("SELECT f_lib_product_id, f_slot_libid, f_set_name, f_slot_has_tape, f_slot_iodoor, "
                         "f_slot_barcode, f_tape_guid FROM t_tape_slot ORDER BY f_lib_product_id, f_slot_libid");
    }
};

TEST_F(TapeLibraries, InsertStoresFlagsInvertedAndReadsBack) {
    // The two clock readings bracket the insert, so the stored change time must fall between them.
    const int64_t before = cpp::global::Date::getCurrentTime();
    manager->insertTapeLibrary(library());
    const int64_t after = cpp::global::Date::getCurrentTime();

    // f_lib_vtl reads "0" although vtl is true: the flag is stored inverted.
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_tape_library_info",
                                     {"f_lib_product_id", "f_lib_dev_name", "f_lib_vendor", "f_lib_changer",
                                      "f_lib_dev_ip", "f_lib_type", "f_lib_drive_no", "f_lib_slot_no", "f_lib_vtl"},
                                     "TRUE"),
                        (kt::NamedRow{{"f_lib_product_id", "LIB-1"},
                                      {"f_lib_dev_name", "changer-a"},
                                      {"f_lib_vendor", "vendor-a"},
                                      {"f_lib_changer", "/dev/sg0"},
                                      {"f_lib_dev_ip", "10.0.0.5"},
                                      {"f_lib_type", "2"},
                                      {"f_lib_drive_no", "2"},
                                      {"f_lib_slot_no", "3"},
                                      {"f_lib_vtl", "0"}}));
    const int64_t changed = std::stoll(kt::scalar("SELECT f_lib_chg_time FROM t_tape_library_info"));
    EXPECT_GE(changed, before);
    EXPECT_LE(changed, after);
    // No slot number stays NULL; the write-once flag keeps its default.
    EXPECT_EQ(drives(), (Rows{{"LIB-1", "0", "/dev/nst0", "1", "1"}, {"LIB-1", "1", "/dev/nst1", "NULL", "1"}}));
    // Empty set name and guid stay NULL, an empty barcode is stored empty.
    EXPECT_EQ(slots(), (Rows{{"LIB-1", "1", "NULL", "0", "1", "", "NULL"},
                             {"LIB-1", "2", "weekly", "1", "0", "BC02", "G-2"}}));

    tqTapeLibInfo read;
    manager->getTapeLibInfoByLibId(u"LIB-1", read);
    EXPECT_EQ(read.productId.toUtf8(), "LIB-1");
    EXPECT_EQ(read.devName.toUtf8(), "changer-a");
    EXPECT_EQ(read.vendor.toUtf8(), "vendor-a");
    EXPECT_EQ(read.changer.toUtf8(), "/dev/sg0");
    EXPECT_EQ(read.devIp.toUtf8(), "10.0.0.5");
    EXPECT_EQ(read.type, 2);
    EXPECT_EQ(read.driveCount, 2);
    EXPECT_EQ(read.slotCount, 3);
    EXPECT_TRUE(read.vtl);
    // Only the count is asserted; the order of the rows is not, so each drive and slot is picked
    // by its number below.
    ASSERT_EQ(read.drives.size(), 2u);
    for (const tqTapeDriverInfo& d : read.drives) {
        EXPECT_EQ(d.libProductId.toUtf8(), "LIB-1");
        EXPECT_FALSE(d.worm);
        // These values come from the read, not from the inserted records, whose reserved fields
        // were never set.
        EXPECT_EQ(d.reserved1, 0);
        EXPECT_EQ(d.reserved2, 0);
        EXPECT_EQ(d.reserved3, 10);
        EXPECT_FALSE(d.reservedFlag);
    }
    const tqTapeDriverInfo& first = read.drives[0].driveNo == u"0" ? read.drives[0] : read.drives[1];
    const tqTapeDriverInfo& second = read.drives[0].driveNo == u"0" ? read.drives[1] : read.drives[0];
    EXPECT_EQ(first.drivePath.toUtf8(), "/dev/nst0");
    EXPECT_EQ(first.slotNo.toUtf8(), "1");
    EXPECT_EQ(second.driveNo.toUtf8(), "1");
    EXPECT_EQ(second.slotNo.toUtf8(), "");  // no slot
    ASSERT_EQ(read.slots.size(), 2u);
    const tqSlotInfo& tape = read.slots[0].slotNo == u"1" ? read.slots[0] : read.slots[1];
    const tqSlotInfo& door = read.slots[0].slotNo == u"1" ? read.slots[1] : read.slots[0];
    EXPECT_TRUE(tape.hasTape);
    EXPECT_FALSE(tape.ioDoor);
    EXPECT_EQ(tape.setName.toUtf8(), "");
    EXPECT_EQ(tape.tapeGuid.toUtf8(), "");
    EXPECT_FALSE(door.hasTape);
    EXPECT_TRUE(door.ioDoor);
    EXPECT_EQ(door.setName.toUtf8(), "weekly");
    EXPECT_EQ(door.barcode.toUtf8(), "BC02");
    EXPECT_EQ(door.tapeGuid.toUtf8(), "G-2");  // the library's slots carry the guid
    EXPECT_EQ(door.libProductId.toUtf8(), "LIB-1");
}

// Any stored value other than 0 reads as false, including a negative one. Zero reads as true
// because each flag is stored inverted.
TEST_F(TapeLibraries, StoredFlagsReadTrueOnlyAtZero) {
    manager->insertTapeLibrary(library());
    const struct {
        int stored;
        bool reads;
    } cases[] = {{0, true}, {1, false}, {5, false}, {-1, false}};
    for (const auto& c : cases) {
        // Labels every failure inside this iteration with the stored value under test.
        SCOPED_TRACE(c.stored);
        const std::string v = std::to_string(c.stored);
        // Raw SQL bypasses the manager, so values the manager never writes, such as 5 or -1, can
        // be stored.
        kt::exec("UPDATE t_tape_library_info SET f_lib_vtl = " + v);
        kt::exec("UPDATE t_tape_drive SET f_drive_worm = " + v);
        kt::exec("UPDATE t_tape_slot SET f_slot_has_tape = " + v + ", f_slot_iodoor = " + v);
        tqTapeLibInfo read;
        manager->getTapeLibInfoByLibId(u"LIB-1", read);
        EXPECT_EQ(read.vtl, c.reads);
        for (const tqTapeDriverInfo& d : read.drives) EXPECT_EQ(d.worm, c.reads);
        for (const tqSlotInfo& s : read.slots) {
            EXPECT_EQ(s.hasTape, c.reads);
            EXPECT_EQ(s.ioDoor, c.reads);
        }
        std::vector<tqTapeDriverInfo> listed;
        // The drive list decodes the write-once flag the same way as the library lookup does.
        manager->getTapeDrivesList(u"LIB-1", listed);
        for (const tqTapeDriverInfo& d : listed) EXPECT_EQ(d.worm, c.reads);
    }
}

// A drive is a duplicate by library and path, and a slot by library and number. Either duplicate
// raises the plain exception, and nothing is written.
TEST_F(TapeLibraries, DuplicateDrivesAndSlotsRefused) {
    manager->insertTapeLibrary(library());

    // Same path in the same library.
    expectPlainText([&] { manager->insertTapeLibraryDrives(drive(u"LIB-1", u"7", u"/dev/nst0", u"")); },
                    "the drive already exist");
    // Same number in the same library.
    expectPlainText([&] { manager->insertTapeLibrarySlot(slot(u"LIB-1", u"2")); }, "the slot already exist");
    // The counts are unchanged, so a refused insert leaves no row behind.
    EXPECT_EQ(count("t_tape_drive"), "2");
    EXPECT_EQ(count("t_tape_slot"), "2");

    // The same path or slot number in another library, the same drive number
    // with another path: accepted.
    manager->insertTapeLibraryDrives(drive(u"LIB-2", u"0", u"/dev/nst0", u"4"));
    // Drive number 0 is taken in LIB-1, but the path is new, so the number does not make a drive a
    // duplicate.
    manager->insertTapeLibraryDrives(drive(u"LIB-1", u"0", u"/dev/nst9", u""));
    manager->insertTapeLibrarySlot(slot(u"LIB-2", u"2"));
    EXPECT_EQ(count("t_tape_drive"), "4");
    EXPECT_EQ(count("t_tape_slot"), "3");

    // A library listing one path twice is not added at all.
    tqTapeLibInfo twice = library(u"LIB-3");
    // /dev/nst1 is already used by the second drive of this same request, so the duplicate lies
    // inside the request itself.
    twice.drives.push_back(drive(u"LIB-3", u"2", u"/dev/nst1", u""));
    expectPlainText([&] { manager->insertTapeLibrary(twice); }, "the drive already exist");
    tqTapeLibInfo slotTwice = library(u"LIB-3");
    slotTwice.slots.push_back(slot(u"LIB-3", u"1"));
    expectPlainText([&] { manager->insertTapeLibrary(slotTwice); }, "the slot already exist");
    // Neither the library row nor any drive or slot of LIB-3 remains after either refusal.
    for (const char* table : {"t_tape_library_info", "t_tape_drive", "t_tape_slot"}) {
        EXPECT_EQ(count(table, "f_lib_product_id = 'LIB-3'"), "0") << table;
    }
}

// Drives and slots belong to a library by product id, so a second library
// under one product id would share them, and deleting either would take
// those of both.
TEST_F(TapeLibraries, SecondLibraryUnderOneProductIdRefused) {
    manager->insertTapeLibrary(library());
    manager->insertTapeLibrary(library(u"LIB-2"));
    // A tape set row naming LIB-1 lets the delete below show that sets are left alone.
    kt::insertRow("t_tape_set", {{"f_set_name", "weekly"}, {"f_lib_product_id", "LIB-1"}});

    tqTapeLibInfo again = library();
    again.devName = u"changer-b";
    // This drive path and slot number would be accepted on their own, so the refusal comes from
    // the product id alone.
    again.drives = {drive(u"LIB-1", u"5", u"/dev/nst5", u"")};
    again.slots = {slot(u"LIB-1", u"9")};
    kt::expectCatalogueError([&] { manager->insertTapeLibrary(again); }, u"IDS_TAPE_LIBRARY_ALREADY_EXIST");
    EXPECT_EQ(count("t_tape_library_info", "f_lib_product_id = 'LIB-1'"), "1");
    // None of the drives or slots of the refused request were added.
    EXPECT_EQ(count("t_tape_drive", "f_lib_product_id = 'LIB-1'"), "2");
    EXPECT_EQ(count("t_tape_slot", "f_lib_product_id = 'LIB-1'"), "2");

    // Deleting the library takes its drives and slots, nothing of the other
    // library, and leaves the tape set naming it.
    manager->delTapeLibrary(u"LIB-1");
    for (const char* table : {"t_tape_library_info", "t_tape_drive", "t_tape_slot"}) {
        EXPECT_EQ(count(table, "f_lib_product_id = 'LIB-1'"), "0") << table;
        // LIB-2 keeps one library row with two drives and two slots.
        EXPECT_EQ(count(table, "f_lib_product_id = 'LIB-2'"), table == std::string("t_tape_library_info") ? "1" : "2")
            << table;
    }
    EXPECT_EQ(count("t_tape_set"), "1");
    // A second delete finds no row and raises the no-row error.
    expectNoRow([&] { manager->delTapeLibrary(u"LIB-1"); });
}

TEST_F(TapeLibraries, UpdateRewritesTheLibraryAndItsListedRowsOnly) {
    manager->insertTapeLibrary(library());
    // Stores 0, which reads as true, on drive 0, so the check below shows the update leaves this
    // flag as it was.
    kt::exec("UPDATE t_tape_drive SET f_drive_worm = 0 WHERE f_drive_libid = 0");
    const Rows drivesBefore = drives();
    const Rows slotsBefore = slots();

    tqTapeLibInfo changed = library();
    changed.devName = u"changer-b";
    changed.vendor = u"vendor-b";
    changed.type = 4;
    changed.driveCount = 8;
    changed.vtl = false;
    changed.drives = {drive(u"LIB-1", u"0", u"/dev/nst5", u"4"), drive(u"LIB-1", u"7", u"/dev/nst7", u"1")};
    changed.slots = {slot(u"LIB-1", u"2", true, false, u"", u"BC22", u"G-9"), slot(u"LIB-1", u"9", true)};
    // The slot count stays 3 and vtl turns false, so the stored flag below becomes "1".
    manager->updateTapeLibrary(changed);

    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_tape_library_info",
                     {"f_lib_dev_name", "f_lib_vendor", "f_lib_type", "f_lib_drive_no", "f_lib_slot_no", "f_lib_vtl"},
                     "TRUE"),
        (kt::NamedRow{{"f_lib_dev_name", "changer-b"},
                      {"f_lib_vendor", "vendor-b"},
                      {"f_lib_type", "4"},
                      {"f_lib_drive_no", "8"},
                      {"f_lib_slot_no", "3"},
                      {"f_lib_vtl", "1"}}));
    // Drive 0 moved, its write-once flag untouched; drive 1 unlisted and
    // unchanged; drive 7 has no row and is not added.
    EXPECT_EQ(drives(), (Rows{{"LIB-1", "0", "/dev/nst5", "4", "0"}, drivesBefore[1]}));
    // Slot 2 left its set (empty, not NULL), its flags swapped, its guid
    // kept; slot 1 unlisted and unchanged; slot 9 not added.
    EXPECT_EQ(slots(), (Rows{slotsBefore[0], {"LIB-1", "2", "", "0", "1", "BC22", "G-2"}}));

    // A product id without a library changes nothing.
    tqTapeLibInfo unknown = library(u"LIB-X");
    // The drive names LIB-1, but the library row under LIB-X is missing. The whole call raises,
    // and drive 0 keeps /dev/nst5.
    unknown.drives = {drive(u"LIB-1", u"0", u"/dev/nst6", u"4")};
    expectNoRow([&] { manager->updateTapeLibrary(unknown); });
    EXPECT_EQ(drives()[0][2], "/dev/nst5");

    // Single rewrites: no matching row is no error.
    manager->updateTapeDrive(drive(u"LIB-1", u"42", u"/dev/x", u"1"));
    manager->updataTapeSlot(slot(u"LIB-9", u"1", true));
    EXPECT_EQ(count("t_tape_drive"), "2");
    EXPECT_EQ(count("t_tape_slot"), "2");
}

// Each FailingStatement lives in its own block, so its failing condition is gone before the next
// case runs.
TEST_F(TapeLibraries, WritesOfSeveralStatementsAreAllOrNothing) {
    manager->insertTapeLibrary(library());
    const Rows libBefore = kt::query("SELECT * FROM t_tape_library_info");
    const Rows drivesBefore = drives();
    const Rows slotsBefore = slots();

    {
        // The last slot of a new library fails.
        kt::FailingStatement failing("t_tape_slot", "INSERT", "NEW.f_slot_libid = 3");
        tqTapeLibInfo lib = library(u"LIB-2");
        // Slot 3 is appended so the failure hits only after the library row, the drives and the
        // earlier slots were written.
        lib.slots.push_back(slot(u"LIB-2", u"3"));
        EXPECT_THROW(manager->insertTapeLibrary(lib), tqorm::tqORMException);
    }
    {
        // The last slot of an update fails.
        kt::FailingStatement failing("t_tape_slot", "UPDATE", "NEW.f_slot_barcode = 'poison'");
        tqTapeLibInfo lib = library();
        lib.devName = u"changer-b";
        lib.drives = {drive(u"LIB-1", u"0", u"/dev/nst5", u"4")};
        // The poisoned barcode is on the second slot, so the library row, drive 0 and slot 1 are
        // updated before the failure.
        lib.slots = {slot(u"LIB-1", u"1", false, true), slot(u"LIB-1", u"2", false, false, u"", u"poison")};
        EXPECT_THROW(manager->updateTapeLibrary(lib), tqorm::tqORMException);
    }
    {
        // The slots of a deleted library cannot be deleted.
        kt::FailingStatement failing("t_tape_slot", "DELETE", "OLD.f_slot_libid = 2");
        // The library row and drives go before slot 2's delete fails; the checks at the end show
        // nothing of it remains.
        EXPECT_THROW(manager->delTapeLibrary(u"LIB-1"), tqorm::tqORMException);
    }
    {
        // A number that is not decimal, anywhere in the request, is refused
        // before the first write.
        tqTapeLibInfo lib = library(u"LIB-2");
        // "3x" is the last slot of the request, so the number check covers the whole request
        // before anything is written.
        lib.slots.push_back(slot(u"LIB-2", u"3x"));
        EXPECT_THROW(manager->insertTapeLibrary(lib), cpp::lang::FormatException);
        lib = library();
        lib.devName = u"changer-b";
        // Here the bad number is the second drive's slot number, "one".
        lib.drives = {drive(u"LIB-1", u"0", u"/dev/nst5", u"4"), drive(u"LIB-1", u"1", u"/dev/nst1", u"one")};
        EXPECT_THROW(manager->updateTapeLibrary(lib), cpp::lang::FormatException);
    }
    // All four failed calls leave the three tables exactly as they were before.
    EXPECT_EQ(kt::query("SELECT * FROM t_tape_library_info"), libBefore);
    EXPECT_EQ(drives(), drivesBefore);
    EXPECT_EQ(slots(), slotsBefore);
}

TEST_F(TapeLibraries, ListsAppendRowsOfTheLibrary) {
    manager->insertTapeLibrary(library());
    manager->insertTapeLibrary(library(u"LIB-2"));

    // The list starts with one default element to show that the call appends rather than replaces.
    std::vector<tqTapeLibInfo> libs(1);
    manager->getTapeLibraryList(libs);
    ASSERT_EQ(libs.size(), 3u);  // appended to what was there
    // The element that was already there is left untouched.
    EXPECT_EQ(libs[0].productId.toUtf8(), "");
    for (std::size_t i = 1; i < libs.size(); ++i) {
        EXPECT_EQ(libs[i].drives.size(), 2u);
        EXPECT_EQ(libs[i].slots.size(), 2u);
        for (const tqSlotInfo& s : libs[i].slots) EXPECT_EQ(s.libProductId, libs[i].productId);
    }
    EXPECT_NE(libs[1].productId, libs[2].productId);

    std::vector<tqTapeDriverInfo> driveList;
    manager->getTapeDrivesList(u"LIB-2", driveList);
    // Two calls append the drives twice: each call adds to the list and never clears it.
    manager->getTapeDrivesList(u"LIB-2", driveList);
    ASSERT_EQ(driveList.size(), 4u);  // twice: every drive twice
    for (const tqTapeDriverInfo& d : driveList) {
        EXPECT_EQ(d.libProductId.toUtf8(), "LIB-2");
        EXPECT_EQ(d.reserved3, 10);
    }
    std::vector<tqSlotInfo> slotList;
    manager->getTapeSlotsList(u"LIB-1", slotList);
    ASSERT_EQ(slotList.size(), 2u);
    for (const tqSlotInfo& s : slotList) {
        EXPECT_EQ(s.libProductId.toUtf8(), "LIB-1");
        // Unlike getTapeLibInfoByLibId, the slot list reads no guid, though slot 2 has one stored.
        EXPECT_EQ(s.tapeGuid.toUtf8(), "");  // this list leaves the guid out
        if (s.slotNo == u"2") {
            EXPECT_EQ(s.barcode.toUtf8(), "BC02");
        }
    }

    // A product id without rows appends nothing; without a library row the
    // record lookup raises and fills nothing.
    manager->getTapeDrivesList(u"LIB-X", driveList);
    manager->getTapeSlotsList(u"LIB-X", slotList);
    EXPECT_EQ(driveList.size(), 4u);
    EXPECT_EQ(slotList.size(), 2u);
    tqTapeLibInfo none;
    expectNoRow([&] { manager->getTapeLibInfoByLibId(u"LIB-X", none); });
    // The failed lookup leaves the record untouched.
    EXPECT_EQ(none.productId.toUtf8(), "");
}

TEST_F(TapeLibraries, DriveInfoLeavesTheRecordAlone) {
    manager->insertTapeLibrary(library());
    tqTapeDriverInfo record = drive(u"LIB-1", u"0", u"unchanged", u"");
    // reserved3 is set to 3 because a read would fill in 10; an unchanged 3 shows the record was
    // not filled.
    record.reserved3 = 3;
    // The drive number is passed as an integer; drive 0 of LIB-1 exists, yet the record keeps
    // every value it had.
    manager->getTapeDriveInfo(u"LIB-1", 0, record);
    EXPECT_EQ(record.drivePath.toUtf8(), "unchanged");
    EXPECT_EQ(record.slotNo.toUtf8(), "");
    EXPECT_EQ(record.reserved3, 3);
    EXPECT_FALSE(record.worm);
}

}  // namespace
