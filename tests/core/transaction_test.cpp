// tqRunTransaction against real lock conflicts: a row held by the support
// library's own connection, and a session that gives up on a lock at once
// (innodb_lock_wait_timeout 0), so the server answers a statement that
// needs the row with a real lock wait timeout (1205) every time until the
// row is let go.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/transaction.h"
#include "corra/exception.h"
#include "kelvo_test/conflict_budget.h"
#include "kelvo_test/database.h"
#include "relmap/relmap.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

const char16_t* const kStepKey = u"IDS_EDIT_CLIENT_BIND_ERROR";

// How the body under test treats the conflict it meets: as the managers'
// steps do.
enum class Step { LetsThrough, MapsToItsKey, Swallows };

class RunTransaction : public ::testing::Test {
protected:
    void SetUp() override {
        if (kt::scalar("SELECT @@global.wsrep_on") == "1") GTEST_SKIP() << "row locks are per node on a cluster";
        kt::exec("CREATE TABLE IF NOT EXISTS rt_row (id INT NOT NULL PRIMARY KEY, val VARCHAR(16) NOT NULL)"
                 " ENGINE=InnoDB");
        kt::exec("CREATE TABLE IF NOT EXISTS rt_log (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                 " what VARCHAR(32) NOT NULL) ENGINE=InnoDB");
        kt::exec("TRUNCATE TABLE rt_row");
        kt::exec("TRUNCATE TABLE rt_log");
        kt::exec("INSERT INTO rt_row (id, val) VALUES (1, 'start'), (2, 'start')");
        // A database of the test's own: the session setting below goes with it.
        db = tqorm::tqDatabase::createInstance(u"mysql", String::fromUtf8(kt::connectionText()));
    }
    void TearDown() override {
        release();
        tqorm::tqDatabase::deleteInstance();
    }

    // The support connection takes row 1 and keeps it until release().
    void hold() {
        kt::exec("START TRANSACTION");
        kt::exec("UPDATE rt_row SET val = 'held' WHERE id = 1");
        held = true;
    }
    void release() {
        if (held) kt::exec("ROLLBACK");
        held = false;
    }

    // One run of an operation's body: logs the run, then writes row 1,
    // meeting the conflict as `step` says while the row is held.
    void writeRow1(Step step) {
        ++runs;
        db->execute(u"SET SESSION innodb_lock_wait_timeout = 0", nullptr);
        db->execute(String::fromUtf8("INSERT INTO rt_log (what) VALUES ('run " + std::to_string(runs) + "')"),
                    nullptr);
        try {
            db->execute(u"UPDATE rt_row SET val = 'mine' WHERE id = 1", nullptr);
        } catch (const tqorm::tqORMException&) {
            if (step == Step::MapsToItsKey) throw cpp::lang::Exception(String(kStepKey));
            if (step == Step::LetsThrough) throw;
        }
    }

    static Rows state() {
        Rows rows = kt::query("SELECT id, val FROM rt_row ORDER BY id");
        for (const auto& log : kt::query("SELECT what FROM rt_log ORDER BY id")) rows.push_back(log);
        return rows;
    }

    tqorm::tqDatabase* db = nullptr;
    bool held = false;
    int runs = 0;
};

// Whatever the step made of it, the lost transaction is run again whole and
// nothing of the lost run stays.
TEST_F(RunTransaction, ALostConflictRunsTheBodyAgain) {
    for (const Step step : {Step::LetsThrough, Step::MapsToItsKey, Step::Swallows}) {
        SCOPED_TRACE(static_cast<int>(step));
        kt::exec("TRUNCATE TABLE rt_log");
        kt::exec("UPDATE rt_row SET val = 'start'");
        runs = 0;
        hold();
        const int result = tqRunTransaction(db, [&] {
            if (runs == 1) release();  // the other transaction ends before the second run
            writeRow1(step);
            return runs;
        });
        EXPECT_EQ(2, result);
        EXPECT_EQ(2, runs);
        EXPECT_EQ((Rows{{"1", "mine"}, {"2", "start"}, {"run 2"}}), state());
    }
}

// An inner runner leaves the conflict to the runner that began the
// transaction, which runs the whole again.
TEST_F(RunTransaction, TheOutermostRunnerRunsTheWholeAgain) {
    hold();
    int outerRuns = 0;
    tqRunTransaction(db, [&] {
        ++outerRuns;
        if (outerRuns == 2) release();
        db->execute(u"UPDATE rt_row SET val = 'outer' WHERE id = 2", nullptr);
        tqRunTransaction(db, [&] { writeRow1(Step::MapsToItsKey); });
    });
    EXPECT_EQ(2, outerRuns);
    EXPECT_EQ(2, runs);
    EXPECT_EQ((Rows{{"1", "mine"}, {"2", "outer"}, {"run 2"}}), state());
}

// Inside a caller's transaction nothing is run again: the caller gets the
// step's error with the server's as its cause, and its transaction is lost.
TEST_F(RunTransaction, InsideACallersTransactionTheConflictPassesOn) {
    hold();
    {
        tqorm::tqTransaction caller(db);
        db->execute(u"UPDATE rt_row SET val = 'caller' WHERE id = 2", nullptr);
        try {
            tqRunTransaction(db, [&] { writeRow1(Step::MapsToItsKey); });
            ADD_FAILURE() << "no exception";
        } catch (const cpp::lang::Exception& e) {
            EXPECT_EQ(String(kStepKey).toUtf8(), e.getMessage().toUtf8());
            ASSERT_NE(nullptr, e.getCause());
            EXPECT_TRUE(tqorm::tqIsLockConflict(*e.getCause())) << e.toString().toUtf8();
        }
        ASSERT_NE(nullptr, caller.conflict());
        EXPECT_EQ(tqorm::TQ_ERR_LOCK_WAIT_TIMEOUT, caller.conflict()->getErrorId());
        EXPECT_THROW(caller.commit(), tqorm::tqORMException);
    }
    EXPECT_EQ(1, runs);
    release();
    EXPECT_EQ((Rows{{"1", "start"}, {"2", "start"}}), state());
}

// A conflict that lasts: run again until the budget is spent, then the last
// error with the server's as its cause; a catalogue error keeps its message
// and id, the mapping layer's error passes unchanged.
TEST_F(RunTransaction, AfterTheBudgetTheErrorCarriesTheServersError) {
    // A short budget: the test waits it out twice.
    const kt::ConflictBudget budget(std::chrono::milliseconds(300));
    hold();
    for (const Step step : {Step::MapsToItsKey, Step::LetsThrough}) {
        SCOPED_TRACE(static_cast<int>(step));
        runs = 0;
        try {
            tqRunTransaction(db, [&] { writeRow1(step); });
            ADD_FAILURE() << "no exception";
        } catch (const tqorm::tqORMException& e) {
            EXPECT_EQ(Step::LetsThrough, step);
            EXPECT_EQ(tqorm::TQ_ERR_LOCK_WAIT_TIMEOUT, e.getErrorId());
            EXPECT_NE(std::string::npos, e.getMessage().toUtf8().find("Lock wait timeout")) << e.what();
        } catch (const cpp::lang::Exception& e) {
            EXPECT_EQ(Step::MapsToItsKey, step);
            EXPECT_EQ(String(kStepKey).toUtf8(), e.getMessage().toUtf8());
            EXPECT_EQ(cpp::lang::Exception::NO_MAPPED_ERROR_ID, e.getErrorId());
            const auto* cause = dynamic_cast<const tqorm::tqORMException*>(e.getCause());
            ASSERT_NE(nullptr, cause) << e.toString().toUtf8();
            EXPECT_EQ(tqorm::TQ_ERR_LOCK_WAIT_TIMEOUT, cause->getErrorId());
            EXPECT_NE(std::string::npos, cause->getMessage().toUtf8().find("Lock wait timeout")) << e.what();
        }
        EXPECT_GT(runs, 1);
    }
    release();
    EXPECT_EQ((Rows{{"1", "start"}, {"2", "start"}}), state());
}

// Any other failure is raised as it is, after one run.
TEST_F(RunTransaction, OtherFailuresPassAtOnce) {
    try {
        tqRunTransaction(db, [&] {
            writeRow1(Step::LetsThrough);
            throw cpp::lang::Exception(String(kStepKey));
        });
        ADD_FAILURE() << "no exception";
    } catch (const cpp::lang::Exception& e) {
        EXPECT_EQ(String(kStepKey).toUtf8(), e.getMessage().toUtf8());
        EXPECT_EQ(nullptr, e.getCause());
    }
    EXPECT_EQ(1, runs);
    EXPECT_EQ((Rows{{"1", "start"}, {"2", "start"}}), state());
}

}  // namespace
