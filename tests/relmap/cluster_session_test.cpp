// The layer's sessions on a cluster node (the server reports wsrep_on) and on
// a single server: read-your-writes is asked for only on a cluster, and a
// statement outside a transaction that fails with a certification conflict
// (1213) is sent again there, a bounded number of times; inside a
// transaction the failure reaches the caller on either. The conflict is
// raised by a trigger, so the same cases run on both kinds of server.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;
namespace kt = kelvo::test;

bool onCluster() { return scalar("SELECT @@global.wsrep_on") == "1"; }

// rm_conflict: an insert fails with 1213 until the session has tried it more
// often than the row's `failures`; @rm_tries counts the tries of the session
// (user variables are not undone with the failed statement).
class ConflictRetry : public RelmapDb {
protected:
    void SetUp() override {
        RelmapDb::SetUp();
        kt::exec("CREATE TABLE IF NOT EXISTS rm_conflict (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                 " failures INT NOT NULL) ENGINE=InnoDB CHARACTER SET utf8mb4");
        kt::exec("TRUNCATE TABLE rm_conflict");
        kt::exec("DROP TRIGGER IF EXISTS rm_conflict_fails");
        kt::exec("CREATE TRIGGER rm_conflict_fails BEFORE INSERT ON rm_conflict FOR EACH ROW BEGIN"
                 " SET @rm_tries = IFNULL(@rm_tries, 0) + 1;"
                 " IF @rm_tries <= NEW.failures THEN"
                 "  SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = 1213, MESSAGE_TEXT = 'certification conflict';"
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
    static String insertFailing(int failures) {
        return u16("INSERT INTO rm_conflict (failures) VALUES (" + std::to_string(failures) + ")");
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

TEST_F(ConflictRetry, StatementOfItsOwnIsTriedAgainOnlyOnACluster) {
    const bool cluster = onCluster();
    const int bound = tqDatabase::kConflictRetries;
    struct Case {
        int failures;
    };
    for (const Case c : {Case{1}, Case{bound}, Case{bound + 1}, Case{bound + 5}}) {
        SCOPED_TRACE("failing " + std::to_string(c.failures) + " times, cluster " + std::to_string(cluster));
        kt::exec("TRUNCATE TABLE rm_conflict");
        resetTries();
        const bool succeeds = cluster && c.failures <= bound;
        if (succeeds) {
            const int64_t id = db()->insert(insertFailing(c.failures));
            EXPECT_EQ(scalar("SELECT id FROM rm_conflict"), std::to_string(id));
        } else {
            const auto e = ormError([&] { db()->insert(insertFailing(c.failures)); });
            ASSERT_TRUE(e);
            EXPECT_EQ(1213, e->getErrorId()) << e->what();
        }
        EXPECT_EQ(cluster ? std::min(c.failures, bound) + 1 : 1, tries());
        EXPECT_EQ(succeeds ? "1" : "0", rowCount());
    }
}

TEST_F(ConflictRetry, InsideATransactionTheConflictReachesTheCaller) {
    resetTries();
    {
        tqTransaction tx(db());
        addItem(u"before the conflict", 1);
        const auto e = ormError([&] { db()->insert(insertFailing(1)); });
        ASSERT_TRUE(e);
        EXPECT_EQ(1213, e->getErrorId()) << e->what();
        const auto atCommit = ormError([&] { tx.commit(); });
        ASSERT_TRUE(atCommit);
        EXPECT_EQ(1213, atCommit->getErrorId()) << atCommit->what();
    }
    EXPECT_EQ(1, tries());  // not sent again
    EXPECT_EQ("0", rowCount());
    EXPECT_EQ("0", scalar("SELECT COUNT(*) FROM rm_item"));
    // The thread's next statement on its own runs as usual.
    addItem(u"afterwards", 2);
    EXPECT_EQ("1", scalar("SELECT COUNT(*) FROM rm_item"));
}

}  // namespace
}  // namespace relmap_test
