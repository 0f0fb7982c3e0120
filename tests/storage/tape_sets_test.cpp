// Tapes and tape sets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "corra/exception.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/exception.h"
#include "storage/tape_manager.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Exact message of the plain exception raised when a set name is already taken.
const char* const kNameTaken = "this name of tape set is already exist!";

// A slot record with only a number and a library. insertTapeSet ignores this library and uses the
// set's own.
tqSlotInfo slotNo(const char16_t* no, const char16_t* lib = u"") {
    tqSlotInfo s;
    s.libProductId = lib;
    s.slotNo = no;
    return s;
}

// The fixed values here are the ones the tests below expect to find in the stored set row.
tqTapeSetInfo tapeSet(const char16_t* name, std::vector<tqSlotInfo> slots, const char16_t* lib = u"LIB-1") {
    tqTapeSetInfo set;
    set.name = name;
    set.prefix = u"W";
    set.libProductId = lib;
    set.clientIp = u"10.0.0.7";
    set.createTime = 1000;
    set.modifyTime = 2000;
    set.appendLimit = 30;
    set.overwriteLimit = 60;
    set.slots = std::move(slots);
    return set;
}

void expectNoRow(const std::function<void()>& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const tqorm::tqORMException& e) {
        EXPECT_EQ(e.getErrorId(), tqorm::TQ_ERR_NO_ROW) << e.toString().toUtf8();
    }
}

// The typeid check rejects any subclass; only the plain cpp::lang::Exception, with no id and no
// cause, passes.
void expectNameTaken(const std::function<void()>& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const cpp::lang::Exception& e) {
        EXPECT_EQ(typeid(e), typeid(cpp::lang::Exception)) << e.toString().toUtf8();
        EXPECT_EQ(e.getMessage().toUtf8(), kNameTaken);
        EXPECT_EQ(e.getErrorId(), cpp::lang::Exception::NO_MAPPED_ERROR_ID);
        EXPECT_EQ(e.getCause(), nullptr);
    }
}

// Two libraries: LIB-1 with slots 1 to 4, LIB-2 with slots 1 and 2.
class TapeSets : public kt::ManagersTest<tqTapeDBManager> {
protected:
    // The base SetUp runs first so that manager exists. Every slot has a tape, barcode "BC" and no
    // set name; guids follow "G-" plus the id plus the number, e.g. LIB-1 slot 3 gets "G-LIB-13".
    void SetUp() override {
        ManagersTest::SetUp();
        for (const char16_t* id : {u"LIB-1", u"LIB-2"}) {
            tqTapeLibInfo lib;
            lib.productId = id;
            lib.devName = u"changer";
            const int slots = String(id) == u"LIB-1" ? 4 : 2;
            for (int n = 1; n <= slots; ++n) {
                tqSlotInfo s;
                s.libProductId = id;
                s.slotNo = String::toString(n);
                s.hasTape = true;
                s.barcode = u"BC";
                s.tapeGuid = String(u"G-") + String(id) + String::toString(n);
                lib.slots.push_back(s);
            }
            manager->insertTapeLibrary(lib);
        }
    }

    int64_t setId(const std::string& name) {
        // The name is pasted into the SQL, which works for the plain literal names these tests
        // use.
        return std::stoll(kt::scalar("SELECT f_set_id FROM t_tape_set WHERE f_set_name = '" + name + "'"));
    }
    // Library, slot number and set name of every slot.
    Rows slotSets() {
        return kt::query("SELECT f_lib_product_id, f_slot_libid, f_set_name FROM t_tape_slot "
                         "ORDER BY f_lib_product_id, f_slot_libid");
    }
};

TEST_F(TapeSets, TapesStoreTheirFlagsInverted) {
    tqTapeInfo tape;
    tape.guid = u"T-1";
    tape.worm = tape.erased = tape.dirty = true;
    tape.capacity = 800;
    tape.used = 100;
    tape.firstWrite = 11;
    tape.lastWrite = 12;
    tape.reserved1 = 99;
    tape.reserved3 = 99;
    manager->insertTape(tape);
    // The lambda reruns the query on each call, so it shows the row as it stands after each write.
    const auto stored = [] {
        return kt::namedRow(
            "t_tape_info",
            {"f_tape_guid", "f_tape_worm", "f_tape_erased", "f_tape_dirty", "f_tape_first_write", "f_tape_last_write",
             "f_tape_capacity", "f_tape_used", "f_tape_blksize", "f_tape_next_guid"},
            "TRUE");
    };
    // true flags are stored as 0. Block size and next guid stay NULL, and the reserved values set
    // above appear in none of these columns.
    EXPECT_PRED_FORMAT2(kt::sameColumns, stored(),
                        (kt::NamedRow{{"f_tape_guid", "T-1"},
                                      {"f_tape_worm", "0"},
                                      {"f_tape_erased", "0"},
                                      {"f_tape_dirty", "0"},
                                      {"f_tape_first_write", "11"},
                                      {"f_tape_last_write", "12"},
                                      {"f_tape_capacity", "800"},
                                      {"f_tape_used", "100"},
                                      {"f_tape_blksize", "NULL"},
                                      {"f_tape_next_guid", "NULL"}}));

    // false flags are stored as 1, and only the changed counters move.
    tape.worm = tape.erased = tape.dirty = false;
    tape.used = 700;
    tape.lastWrite = 13;
    manager->updateTapeInfo(tape);
    EXPECT_PRED_FORMAT2(kt::sameColumns, stored(),
                        (kt::NamedRow{{"f_tape_guid", "T-1"},
                                      {"f_tape_worm", "1"},
                                      {"f_tape_erased", "1"},
                                      {"f_tape_dirty", "1"},
                                      {"f_tape_first_write", "11"},
                                      {"f_tape_last_write", "13"},
                                      {"f_tape_capacity", "800"},
                                      {"f_tape_used", "700"},
                                      {"f_tape_blksize", "NULL"},
                                      {"f_tape_next_guid", "NULL"}}));

    tape.guid = u"T-2";
    // For a guid with no row, both update and delete raise the no-row error.
    expectNoRow([&] { manager->updateTapeInfo(tape); });
    expectNoRow([&] { manager->delTape(u"T-2"); });
    manager->delTape(u"T-1");
    EXPECT_EQ(kt::count("t_tape_info"), "0");
}

TEST_F(TapeSets, InsertTakesItsSlotsByNumberInItsLibrary) {
    // Slot 3 is put into set "old" first, so the insert is shown taking it over.
    kt::exec("UPDATE t_tape_slot SET f_set_name = 'old' WHERE f_lib_product_id = 'LIB-1' AND f_slot_libid = 3");
    // The slot record's own library is ignored: slot 1 is LIB-1's.
    manager->insertTapeSet(tapeSet(u"weekly", {slotNo(u"1", u"LIB-2"), slotNo(u"3")}));

    // The block size reads 9 here, though the builder sets no block size.
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_tape_set",
                     {"f_set_name", "f_set_prefix", "f_client_ip", "f_lib_product_id", "f_set_create_time",
                      "f_set_modify_time", "f_set_appe_limit", "f_set_ovwrite_limit", "f_set_block_size"},
                     "TRUE"),
        (kt::NamedRow{{"f_set_name", "weekly"},
                      {"f_set_prefix", "W"},
                      {"f_client_ip", "10.0.0.7"},
                      {"f_lib_product_id", "LIB-1"},
                      {"f_set_create_time", "1000"},
                      {"f_set_modify_time", "2000"},
                      {"f_set_appe_limit", "30"},
                      {"f_set_ovwrite_limit", "60"},
                      {"f_set_block_size", "9"}}));
    // Slot 3 moved over from set "old".
    EXPECT_EQ(slotSets(), (Rows{{"LIB-1", "1", "weekly"},
                                {"LIB-1", "2", "NULL"},
                                {"LIB-1", "3", "weekly"},
                                {"LIB-1", "4", "NULL"},
                                {"LIB-2", "1", "NULL"},
                                {"LIB-2", "2", "NULL"}}));

    // Besides the set row, the lookup fills the slots from their rows and the library with all
    // four of its slots.
    const tqTapeSetInfo set = manager->getTapeSetInfo(setId("weekly"));
    EXPECT_EQ(set.id, setId("weekly"));
    EXPECT_EQ(set.name.toUtf8(), "weekly");
    EXPECT_EQ(set.prefix.toUtf8(), "W");
    EXPECT_EQ(set.clientIp.toUtf8(), "10.0.0.7");
    EXPECT_EQ(set.libProductId.toUtf8(), "LIB-1");
    EXPECT_EQ(set.createTime, 1000);
    EXPECT_EQ(set.modifyTime, 2000);
    EXPECT_EQ(set.appendLimit, 30);
    EXPECT_EQ(set.overwriteLimit, 60);
    ASSERT_EQ(set.slots.size(), 2u);
    for (const tqSlotInfo& s : set.slots) {
        EXPECT_EQ(s.libProductId.toUtf8(), "LIB-1");
        EXPECT_EQ(s.setName.toUtf8(), "weekly");
        EXPECT_TRUE(s.hasTape);
        // For example, slot "3" must carry "G-LIB-13", the guid stored in SetUp.
        EXPECT_EQ(s.tapeGuid, String(u"G-LIB-1") + s.slotNo);  // filled from the row
    }
    EXPECT_EQ(set.lib.productId.toUtf8(), "LIB-1");
    EXPECT_EQ(set.lib.slots.size(), 4u);

    // A second set of the same name writes nothing: no set, no slot moved.
    expectNameTaken([&] { manager->insertTapeSet(tapeSet(u"weekly", {slotNo(u"4")}, u"LIB-2")); });
    EXPECT_EQ(kt::count("t_tape_set"), "1");
    EXPECT_EQ(slotSets()[3][2], "NULL");
}

TEST_F(TapeSets, UpdateMovesTheSlotsAndKeepsTheClientAddress) {
    manager->insertTapeSet(tapeSet(u"weekly", {slotNo(u"1"), slotNo(u"2")}));
    const int64_t id = setId("weekly");
    tqTapeSetInfo changed = tapeSet(u"weekly-2", {slotNo(u"3")});
    changed.id = id;
    changed.clientIp = u"10.9.9.9";
    changed.prefix = u"X";
    changed.appendLimit = 31;
    manager->updateTapeSet(changed);

    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_tape_set",
                     {"f_set_id", "f_set_name", "f_set_prefix", "f_client_ip", "f_set_appe_limit", "f_set_block_size"},
                     "TRUE"),
        (kt::NamedRow{{"f_set_id", std::to_string(id)},
                      {"f_set_name", "weekly-2"},
                      {"f_set_prefix", "X"},
                      {"f_client_ip", "10.0.0.7"},
                      {"f_set_appe_limit", "31"},
                      {"f_set_block_size", "10"}}));
    // Released slots hold the empty text.
    EXPECT_EQ(slotSets()[0][2], "");
    EXPECT_EQ(slotSets()[1][2], "");
    EXPECT_EQ(slotSets()[2][2], "weekly-2");

    // An empty slot list leaves the set without slots.
    changed.slots.clear();
    // An empty slot list releases slot 3 and assigns nothing.
    manager->updateTapeSet(changed);
    EXPECT_EQ(slotSets()[2][2], "");
    EXPECT_TRUE(manager->getTapeSetInfo(id).slots.empty());

    changed.id = id + 100;
    // An id with no set row makes both update and lookup raise the no-row error.
    expectNoRow([&] { manager->updateTapeSet(changed); });
    expectNoRow([&] { manager->getTapeSetInfo(id + 100); });
}

// Slots belong to a set by name: renamed onto another set's name, a set would
// share that set's slots, and releasing either would empty both.
TEST_F(TapeSets, RenameOntoAnotherSetsNameRefused) {
    manager->insertTapeSet(tapeSet(u"daily", {slotNo(u"1")}));
    manager->insertTapeSet(tapeSet(u"weekly", {slotNo(u"2")}));
    const Rows setsBefore = kt::query("SELECT * FROM t_tape_set ORDER BY f_set_id");
    const Rows slotsBefore = slotSets();

    tqTapeSetInfo renamed = tapeSet(u"daily", {slotNo(u"3")});
    renamed.id = setId("weekly");
    // Neither the set rows nor the slots change: slot 3 is not taken, and slot 2 is not released.
    expectNameTaken([&] { manager->updateTapeSet(renamed); });
    EXPECT_EQ(kt::query("SELECT * FROM t_tape_set ORDER BY f_set_id"), setsBefore);
    EXPECT_EQ(slotSets(), slotsBefore);

    // Keeping its own name, or taking a free one, is an ordinary update.
    renamed.name = u"weekly";
    // Keeping its own name releases slot 2 to "" and gives slot 3 to "weekly". The rename then
    // carries slot 3 over to "monthly".
    manager->updateTapeSet(renamed);
    renamed.name = u"monthly";
    manager->updateTapeSet(renamed);
    EXPECT_EQ(slotSets(), (Rows{{"LIB-1", "1", "daily"},
                                {"LIB-1", "2", ""},
                                {"LIB-1", "3", "monthly"},
                                {"LIB-1", "4", "NULL"},
                                {"LIB-2", "1", "NULL"},
                                {"LIB-2", "2", "NULL"}}));
}

TEST_F(TapeSets, DeleteReleasesTheSlotsAndLeavesTapeJobs) {
    manager->insertTapeSet(tapeSet(u"weekly", {slotNo(u"1"), slotNo(u"4")}));
    const int64_t id = setId("weekly");
    kt::insertRow("t_tape_job", {{"f_job_id", 5}, {"f_tape_set_id", static_cast<long long>(id)}, {"f_tape_job_name", "j"}});

    // Both released slots end up with the empty set name, and the tape job row still holds the
    // deleted set's id.
    manager->delTapeSet(id);
    EXPECT_EQ(kt::count("t_tape_set"), "0");
    EXPECT_EQ(kt::count("t_tape_slot", "f_set_name = ''"), "2");
    EXPECT_EQ(kt::scalar("SELECT f_tape_set_id FROM t_tape_job"), std::to_string(id));
    expectNoRow([&] { manager->delTapeSet(id); });
}

TEST_F(TapeSets, SlotsAreGatheredByNameInEveryLibrary) {
    manager->insertTapeSet(tapeSet(u"weekly", {slotNo(u"1")}));
    tqSlotInfo foreign = slotNo(u"2", u"LIB-2");
    foreign.setName = u"weekly";
    // Writes the set name onto a slot of LIB-2, though the set itself belongs to LIB-1.
    manager->updataTapeSlot(foreign);

    // The lookup gathers slots by set name in every library, so the slot of LIB-2 is included.
    const tqTapeSetInfo set = manager->getTapeSetInfo(setId("weekly"));
    ASSERT_EQ(set.slots.size(), 2u);
    EXPECT_NE(set.slots[0].libProductId, set.slots[1].libProductId);
}

TEST_F(TapeSets, SetOfATapeJobAndTheListOfSets) {
    std::vector<tqTapeSetInfo> sets(1);
    manager->getTapeSetList(sets);
    // The list appends; with no sets, the one element already there is all that remains.
    EXPECT_EQ(sets.size(), 1u);  // an empty table adds nothing

    manager->insertTapeSet(tapeSet(u"daily", {slotNo(u"1")}));
    manager->insertTapeSet(tapeSet(u"weekly", {slotNo(u"1"), slotNo(u"2")}, u"LIB-2"));
    kt::insertRow("t_tape_job",
                  {{"f_job_id", 77}, {"f_tape_set_id", static_cast<long long>(setId("weekly"))}, {"f_tape_job_name", "j"}});

    int64_t jobId = 77;
    const tqTapeSetInfo set = manager->getTapeSetInfoByJobId(jobId);
    EXPECT_EQ(set.id, setId("weekly"));
    EXPECT_EQ(set.lib.productId.toUtf8(), "LIB-2");
    EXPECT_EQ(set.slots.size(), 2u);
    // The job id passed in is unchanged after the call.
    EXPECT_EQ(jobId, 77);

    // No tape job for the backup job: the library's plain exception, with
    // the mapping layer's message and error id.
    jobId = 78;
    try {
        manager->getTapeSetInfoByJobId(jobId);
        ADD_FAILURE() << "no exception";
    } catch (const cpp::lang::Exception& e) {
        EXPECT_EQ(typeid(e), typeid(cpp::lang::Exception)) << e.toString().toUtf8();
        EXPECT_EQ(e.getErrorId(), tqorm::TQ_ERR_NO_ROW);
        EXPECT_NE(e.getMessage().toUtf8().find("no row"), std::string::npos) << e.getMessage().toUtf8();
    }

    manager->getTapeSetList(sets);
    // The two sets were appended after the single element that was already there.
    ASSERT_EQ(sets.size(), 3u);
    for (std::size_t i = 1; i < sets.size(); ++i) {
        EXPECT_EQ(sets[i].lib.productId, sets[i].libProductId);
        EXPECT_EQ(sets[i].slots.size(), sets[i].name == u"weekly" ? 2u : 1u);
        EXPECT_EQ(sets[i].id, setId(sets[i].name.toUtf8()));
    }

    // A set naming a library that is gone.
    manager->delTapeLibrary(u"LIB-2");
    // Set "weekly" still names LIB-2, so filling in its library fails and both calls raise the
    // no-row error.
    expectNoRow([&] { manager->getTapeSetList(sets); });
    expectNoRow([&] { manager->getTapeSetInfo(setId("weekly")); });
}

TEST_F(TapeSets, WritesOfSeveralStatementsAreAllOrNothing) {
    manager->insertTapeSet(tapeSet(u"daily", {slotNo(u"1")}));
    const Rows setsBefore = kt::query("SELECT * FROM t_tape_set");
    const Rows slotsBefore = slotSets();
    {
        // The second slot of a new set cannot be assigned.
        kt::FailingStatement failing("t_tape_slot", "UPDATE", "NEW.f_slot_libid = 3 AND NEW.f_set_name = 'weekly'");
        // The set row and slot 2 would be written before slot 3 fails; the checks at the end show
        // none of it remains.
        EXPECT_THROW(manager->insertTapeSet(tapeSet(u"weekly", {slotNo(u"2"), slotNo(u"3")})), tqorm::tqORMException);
    }
    {
        // The set row of an update cannot be written after its slots were
        // released.
        kt::FailingStatement failing("t_tape_set", "UPDATE", "NEW.f_set_name = 'poison'");
        // The update releases slot 1 of "daily" before its set row fails to be written.
        tqTapeSetInfo changed = tapeSet(u"poison", {slotNo(u"2")});
        changed.id = setId("daily");
        EXPECT_THROW(manager->updateTapeSet(changed), tqorm::tqORMException);
    }
    {
        // The condition "1" holds for every row, so every delete on t_tape_set fails.
        kt::FailingStatement failing("t_tape_set", "DELETE", "1");
        EXPECT_THROW(manager->delTapeSet(setId("daily")), tqorm::tqORMException);
    }
    {
        // A slot number that is not decimal is refused before the first write.
        tqTapeSetInfo changed = tapeSet(u"daily-2", {slotNo(u"2"), slotNo(u"two")});
        changed.id = setId("daily");
        EXPECT_THROW(manager->updateTapeSet(changed), cpp::lang::FormatException);
        // An empty slot number counts as not decimal as well.
        EXPECT_THROW(manager->insertTapeSet(tapeSet(u"weekly", {slotNo(u"")})), cpp::lang::FormatException);
    }
    // After all four failures, the set table and every slot's set name are as they were before.
    EXPECT_EQ(kt::query("SELECT * FROM t_tape_set"), setsBefore);
    EXPECT_EQ(slotSets(), slotsBefore);
}

}  // namespace
