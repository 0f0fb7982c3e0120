// The existence checks before a tape library, drive, slot or set is added:
// only "no row" means absent. A check that fails must not let a duplicate in.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kelvo_test/manager_db.h"
#include "relmap/exception.h"
#include "storage/tape_manager.h"

namespace {

namespace kt = kelvo::test;

// While it lives, reads of a table that meet a row fail (SQLSTATE 45000,
// server error 1644) while inserts still go through: the table is moved
// behind a view that raises for every row it looks at. A lookup that takes
// such a failure for "no row" would add a duplicate.
class FailingReads {
public:
    explicit FailingReads(const std::string& table) : table_(table) {
        kt::exec("RENAME TABLE " + table_ + " TO " + table_ + "_rows");
        kt::exec("CREATE FUNCTION kelvo_refuse_read() RETURNS INT NOT DETERMINISTIC "
                 "BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'read refused'; RETURN 0; END");
        kt::exec("CREATE VIEW " + table_ + " AS SELECT * FROM " + table_ + "_rows WHERE kelvo_refuse_read() = 0");
    }
    ~FailingReads() {
        kt::exec("DROP VIEW " + table_);
        kt::exec("DROP FUNCTION kelvo_refuse_read");
        kt::exec("RENAME TABLE " + table_ + "_rows TO " + table_);
    }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

private:
    std::string table_;
};

class TapeChecks : public kt::ManagersTest<tqTapeDBManager> {
protected:
};

TEST_F(TapeChecks, AFailingCheckAddsNothing) {
    tqTapeLibInfo lib;
    lib.productId = u"LIB-1";
    tqTapeDriverInfo drive;
    drive.libProductId = u"LIB-1";
    drive.driveNo = u"0";
    drive.drivePath = u"/dev/nst0";
    tqSlotInfo slot;
    slot.libProductId = u"LIB-1";
    slot.slotNo = u"1";
    tqTapeSetInfo set;
    set.name = u"weekly";
    set.libProductId = u"LIB-1";
    manager->insertTapeLibrary(lib);
    manager->insertTapeLibraryDrives(drive);
    manager->insertTapeLibrarySlot(slot);
    manager->insertTapeSet(set);

    const struct {
        const char* table;
        std::function<void()> addAgain;
    } cases[] = {
        {"t_tape_library_info", [&] { manager->insertTapeLibrary(lib); }},
        {"t_tape_drive", [&] { manager->insertTapeLibraryDrives(drive); }},
        {"t_tape_slot", [&] { manager->insertTapeLibrarySlot(slot); }},
        {"t_tape_set", [&] { manager->insertTapeSet(set); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        {
            FailingReads failing(c.table);
            try {
                c.addAgain();
                ADD_FAILURE() << "no exception";
            } catch (const tqorm::tqORMException& e) {
                EXPECT_EQ(e.getErrorId(), 1644) << e.toString().toUtf8();
            }
        }
        EXPECT_EQ(kt::scalar(std::string("SELECT COUNT(*) FROM ") + c.table), "1");
    }
}

}  // namespace
