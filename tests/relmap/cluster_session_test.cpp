// The layer's sessions on a cluster node (the server reports wsrep_on) and on
// a single server: read-your-writes is asked for only on a cluster, and a
// statement outside a transaction that loses a lock conflict (a deadlock or
// certification conflict, 1213, or a lock wait timeout, 1205) is sent again
// within the conflict budget; inside a transaction the failure reaches the
// caller and ends the transaction. The conflict is raised by a trigger, so
// the same cases run on both kinds of server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "kelvo_test/conflict_budget.h"
#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;
namespace kt = kelvo::test;

bool onCluster() { return scalar("SELECT @@global.wsrep_on") == "1"; }

// rm_conflict: an insert fails with the row's `code` (1213, 1205, or any
// other for an ordinary failure, 1644) until the
// session has tried it more often than the row's `failures`; @rm_tries counts
// the tries of the session (user variables are not undone with the failed
// statement).
class ConflictRetry : public RelmapDb {
protected:
    void SetUp() override {
        RelmapDb::SetUp();
        kt::exec("CREATE TABLE IF NOT EXISTS rm_conflict (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                 " failures INT NOT NULL, code INT NOT NULL) ENGINE=InnoDB CHARACTER SET utf8mb4");
        kt::exec("TRUNCATE TABLE rm_conflict");
        kt::exec("DROP TRIGGER IF EXISTS rm_conflict_fails");
        kt::exec("CREATE TRIGGER rm_conflict_fails BEFORE INSERT ON rm_conflict FOR EACH ROW BEGIN"
                 " SET @rm_tries = IFNULL(@rm_tries, 0) + 1;"
                 " IF @rm_tries <= NEW.failures THEN"
                 "  IF NEW.code = 1213 THEN"
                 "   SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = 1213, MESSAGE_TEXT = 'certification conflict';"
                 "  ELSEIF NEW.code = 1205 THEN"
                 "   SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1205, MESSAGE_TEXT = 'lock wait timeout';"
                 "  ELSE"
                 "   SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'another failure';"
                 "  END IF;"
                 " END IF; END");
    }
    void TearDown() override { kt::exec("DROP TRIGGER IF EXISTS rm_conflict_fails"); }

    // Run on one thread, so the pool hands back the connection it was given
    // last: the session whose @rm_tries counts.
    static void resetTries() { db()->execute(u"SET @rm_tries = 0", nullptr); }
    static int tries() {
        std::vector<tqRecord> rows;
        db()->execute(u"SELECT @rm_tries", &rows);
        return rows.at(0).toInt(0);
    }
    static std::string rowCount() { return scalar("SELECT COUNT(*) FROM rm_conflict"); }
    static String insertFailing(int failures, int code = TQ_ERR_DEADLOCK) {
        return u16("INSERT INTO rm_conflict (failures, code) VALUES (" + std::to_string(failures) + ", " +
                   std::to_string(code) + ")");
    }
};

TEST_F(ConflictRetry, ReadYourWritesOnlyOnACluster) {
    std::vector<tqRecord> rows;
    db()->execute(u"SELECT @@session.wsrep_sync_wait", &rows);
    ASSERT_EQ(1u, rows.size());
    if (onCluster()) {
        EXPECT_EQ("15", u8(rows[0].toString(0)));
    } else {
        EXPECT_EQ(scalar("SELECT @@global.wsrep_sync_wait"), u8(rows[0].toString(0)));
    }
}

// On any server: a conflict is tried again under the conflict budget, the
// transaction runner's policy; once the budget is spent, or with none, the
// server's error reaches the caller. Any other failure is raised at once.
TEST_F(ConflictRetry, StatementOfItsOwnIsTriedAgainWithinTheBudget) {
    const int kOther = 1644;
    // A budget the test does not wait out (a statement lost a few times),
    // none (the first loss is raised), and a short one that a conflict
    // lost on every try outlasts.
    struct Case {
        int code;
        int failures;
        std::chrono::milliseconds budget;
        bool succeeds;
    } cases[] = {
        {TQ_ERR_DEADLOCK, 1, tqorm::kConflictRetryBudget, true},
        {TQ_ERR_DEADLOCK, 5, tqorm::kConflictRetryBudget, true},
        {TQ_ERR_LOCK_WAIT_TIMEOUT, 5, tqorm::kConflictRetryBudget, true},
        {TQ_ERR_DEADLOCK, 1, std::chrono::milliseconds(0), false},
        {TQ_ERR_LOCK_WAIT_TIMEOUT, 1, std::chrono::milliseconds(0), false},
        {TQ_ERR_DEADLOCK, 1000000, std::chrono::milliseconds(200), false},
        {TQ_ERR_LOCK_WAIT_TIMEOUT, 1000000, std::chrono::milliseconds(200), false},
        {kOther, 1, tqorm::kConflictRetryBudget, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("error " + std::to_string(c.code) + " " + std::to_string(c.failures) + " times, budget " +
                     std::to_string(c.budget.count()) + " ms");
        const kt::ConflictBudget budget(c.budget);
        const bool conflict = c.code != kOther;
        kt::exec("TRUNCATE TABLE rm_conflict");
        resetTries();
        if (c.succeeds) {
            const int64_t id = db()->insert(insertFailing(c.failures, c.code));
            EXPECT_EQ(scalar("SELECT id FROM rm_conflict"), std::to_string(id));
            EXPECT_EQ(c.failures + 1, tries());
        } else {
            const auto e = ormError([&] { db()->insert(insertFailing(c.failures, c.code)); });
            ASSERT_TRUE(e);
            EXPECT_EQ(c.code, e->getErrorId()) << e->what();
            EXPECT_EQ(conflict, tqIsLockConflict(*e));
            if (c.failures > 1) {
                EXPECT_GT(tries(), 1);
            } else {
                EXPECT_EQ(1, tries());
            }
        }
        EXPECT_EQ(c.succeeds ? "1" : "0", rowCount());
    }
}

// The statement that met the conflict raises the server's error; every later
// one, and the commit, raise the same number with the server's error as the
// cause, without being sent; the transaction tells what it lost.
TEST_F(ConflictRetry, InsideATransactionTheConflictReachesTheCallerAndEndsTheTransaction) {
    for (const int code : {TQ_ERR_DEADLOCK, TQ_ERR_LOCK_WAIT_TIMEOUT}) {
        SCOPED_TRACE("error " + std::to_string(code));
        kt::exec("TRUNCATE TABLE rm_item");
        resetTries();
        {
            tqTransaction tx(db());
            EXPECT_TRUE(tx.isOutermost());
            EXPECT_EQ(nullptr, tx.conflict());
            addItem(u"before the conflict", 1);
            const auto e = ormError([&] { db()->insert(insertFailing(1, code)); });
            ASSERT_TRUE(e);
            EXPECT_EQ(code, e->getErrorId()) << e->what();
            ASSERT_NE(nullptr, tx.conflict());
            EXPECT_EQ(code, tx.conflict()->getErrorId());
            EXPECT_EQ(u8(e->getMessage()), u8(tx.conflict()->getMessage()));
            {
                tqTransaction inner(db());
                EXPECT_FALSE(inner.isOutermost());
                ASSERT_NE(nullptr, inner.conflict());
                EXPECT_EQ(code, inner.conflict()->getErrorId());
            }
            const auto later = ormError([] { addItem(u"after the conflict", 2); });
            const auto atCommit = ormError([&] { tx.commit(); });
            for (const auto* refused : {&later, &atCommit}) {
                ASSERT_TRUE(*refused);
                EXPECT_EQ(code, (*refused)->getErrorId()) << (*refused)->what();
                ASSERT_NE(nullptr, (*refused)->getCause());
                EXPECT_EQ(u8(e->getMessage()), u8((*refused)->getCause()->getMessage()));
            }
            // Still known after the commit raised.
            ASSERT_NE(nullptr, tx.conflict());
            EXPECT_EQ(code, tx.conflict()->getErrorId());
        }
        EXPECT_EQ(1, tries());  // not sent again
        EXPECT_EQ("0", rowCount());
        EXPECT_EQ("0", scalar("SELECT COUNT(*) FROM rm_item"));
        // The thread's next statement on its own runs as usual, and so does
        // its next transaction.
        addItem(u"afterwards", 2);
        tqTransaction next(db());
        EXPECT_EQ(nullptr, next.conflict());
        addItem(u"in the next transaction", 3);
        next.commit();
        EXPECT_EQ(nullptr, next.conflict());
        EXPECT_EQ("2", scalar("SELECT COUNT(*) FROM rm_item"));
    }
}

}  // namespace
}  // namespace relmap_test
