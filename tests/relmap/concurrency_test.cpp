// The shared database under several threads, and transactions.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;

class Threads : public RelmapDb {};

// Collects what went wrong in worker threads; reported on the test thread.
class Problems {
public:
    void add(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        list_.push_back(what);
    }
    std::vector<std::string> list() {
        std::lock_guard<std::mutex> lock(mutex_);
        return list_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> list_;
};

// Eight threads run 200 cycles each of insert, read back by id, update and select by name and ref;
// all run on the shared db() at once, so the rows from different threads interleave.
TEST_F(Threads, ManyThreadsShareTheDatabase) {
    constexpr int kThreads = 8;
    constexpr int kCycles = 200;
    Problems problems;
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        threads.emplace_back([k, &problems] {
            try {
                for (int i = 0; i < kCycles; ++i) {
                    // The thread and cycle numbers make every name distinct, and the non-ASCII
                    // character and the single quote send both encoding and quoting through each
                    // statement.
                    const String name = u16("t" + std::to_string(k) + "-" + std::to_string(i) + " \xE2\x9C\x93'");
                    ItemTable t(db());
                    t.name.setValue(name);
                    t.qty.setValue(i);
                    t.ref.setValue(int64_t{k});
                    t.insert();
                    // The id is known only after insert, so the read, the update and the select of
                    // this cycle all depend on it.
                    const int64_t id = t.id.getValue().int64Value;

                    ItemTable g(db());
                    g.id.setValue(id);
                    g.get();
                    // A mismatch is stored in problems rather than asserted here, so the test
                    // thread reports every worker's findings after the joins.
                    if (!(g.name.getValue().text == name) || g.qty.getValue().intValue != i ||
                        g.ref.getValue().int64Value != k) {
                        problems.add("get of " + u8(name) + " read " + u8(g.name.getValue().text));
                    }

                    ItemTable u(db());
                    u.id.setValue(id);
                    // The odd value 2 * i + 1 differs from the inserted i, so the select below can
                    // tell whether this update was applied.
                    u.qty.setValue(2 * i + 1);
                    u.note.setValue(u"done");
                    u.update();

                    // Built with nullptr, this ItemTable only names the columns for tqSelect; the
                    // query itself runs through db()->execute.
                    ItemTable q(nullptr);
                    tqSelect s;
                    s.addSource(q);
                    s.fields = {&q.qty, &q.id};
                    // Name and ref together must match exactly one row; ref is compared as the
                    // thread number turned to text.
                    s.condition = tqRawExpr(q.name == name && q.ref == String::toString(k));
                    std::vector<tqRecord> rows;
                    db()->execute(s, &rows);
                    // Column indexes follow the order of s.fields: 0 is qty and 1 is id.
                    if (rows.size() != 1 || rows[0].toInt(0) != 2 * i + 1 || rows[0].toInt64(1) != id) {
                        problems.add("select of " + u8(name) + " found " + std::to_string(rows.size()) + " rows");
                    }
                }
            } catch (const std::exception& e) {
                // An exception ends this thread's remaining cycles, and the thread number is added
                // to its message.
                problems.add(std::string("thread ") + std::to_string(k) + ": " + e.what());
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::vector<std::string>{}, problems.list());

    // 8 threads times 200 cycles gives 1600 rows, and 1600 distinct names shows that no insert was
    // lost or doubled.
    EXPECT_EQ(std::to_string(kThreads * kCycles), scalar("SELECT COUNT(*) FROM rm_item"));
    EXPECT_EQ(std::to_string(kThreads * kCycles), scalar("SELECT COUNT(DISTINCT name) FROM rm_item"));
    // Per thread: every row updated, qty 1 + 3 + ... + 399 = 200 * 200.
    const auto perThread =
        kelvo::test::query("SELECT ref, COUNT(*), SUM(qty) FROM rm_item WHERE note = 'done' GROUP BY ref ORDER BY ref");
    // ORDER BY ref puts thread k's group at index k, so each of refs 0 to 7 needs its own group.
    ASSERT_EQ(static_cast<std::size_t>(kThreads), perThread.size());
    for (int k = 0; k < kThreads; ++k) {
        EXPECT_EQ((std::vector<std::string>{std::to_string(k), std::to_string(kCycles),
                                            std::to_string(kCycles * kCycles)}),
                  perThread[k]);
    }
}

// Each thread's transaction is its own: commits and rollbacks of several
// threads at once keep exactly the committed rows.
TEST_F(Threads, TransactionsOfSeveralThreads) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    Problems problems;
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        threads.emplace_back([k, &problems] {
            try {
                for (int i = 0; i < kRounds; ++i) {
                    // The transaction ends with each round; only even rounds commit, so the
                    // inserts of odd rounds are dropped when tx goes out of scope.
                    tqTransaction tx(db());
                    addItem(u16("tx" + std::to_string(k) + "-" + std::to_string(i)), i % 2, k);
                    addItem(u16("tx" + std::to_string(k) + "-" + std::to_string(i) + "b"), i % 2, k);
                    if (i % 2 == 0) tx.commit();
                }
            } catch (const std::exception& e) {
                // The message carries no thread number here, only the exception's own text.
                problems.add(e.what());
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::vector<std::string>{}, problems.list());
    // Rounds 0 to 24 contain 13 even ones, so 4 threads times 13 rounds times 2 rows gives 104
    // rows.
    EXPECT_EQ(std::to_string(kThreads * 13 * 2), scalar("SELECT COUNT(*) FROM rm_item"));
    // Only odd rounds wrote qty 1, and none of those rows may remain.
    EXPECT_EQ("0", scalar("SELECT COUNT(*) FROM rm_item WHERE qty = 1"));
}

class Transactions : public RelmapDb {
protected:
    std::string count() { return scalar("SELECT COUNT(*) FROM rm_item"); }
};

TEST_F(Transactions, CommitKeeps) {
    const int64_t existing = addItem(u"existing", 1);
    {
        tqTransaction tx(db());
        addItem(u"a", 2);
        addItem(u"b", 3);
        ItemTable u(db());
        u.id.setValue(existing);
        u.name.setValue(u"changed");
        u.update();
        tx.commit();
        // A second commit on the same transaction must raise an error.
        EXPECT_TRUE(ormError([&] { tx.commit(); }));  // only once
    }
    // The existing row and the two rows added inside the transaction make 3.
    EXPECT_EQ("3", count());
    EXPECT_EQ("changed", scalar("SELECT name FROM rm_item WHERE id = " + std::to_string(existing)));
}

TEST_F(Transactions, WithoutCommitRollsBack) {
    const int64_t existing = addItem(u"existing", 1);
    {
        tqTransaction tx(db());
        addItem(u"a", 2);
        ItemTable u(db());
        u.id.setValue(existing);
        u.name.setValue(u"changed");
        u.update();
        ItemTable d(db());
        d.id.setValue(existing);
        d.get();
        EXPECT_EQ("changed", u8(d.name.getValue().text));  // the transaction sees its own writes
    }
    // Leaving the scope without commit undoes both the insert and the update of the existing row.
    EXPECT_EQ("1", count());
    EXPECT_EQ("existing", scalar("SELECT name FROM rm_item"));

    // Unwinding through a multi-step write leaves nothing half-written.
    try {
        tqTransaction tx(db());
        addItem(u"first half", 2);
        addItem(u"first half", 3);
        ItemTable dup(db());
        dup.id.setValue(existing);
        // The id already exists, so this insert raises, and unwinding destroys tx, which removes
        // the two "first half" rows.
        dup.insert();  // duplicate key
        tx.commit();
        ADD_FAILURE() << "the duplicate key was accepted";
    } catch (const tqORMException& e) {
        // 1062 is the server's duplicate-entry error; it reaches the caller unchanged.
        EXPECT_EQ(1062, e.getErrorId());
    }
    EXPECT_EQ("1", count());
}

TEST_F(Transactions, NestedTransactionsJoinTheOutermost) {
    {
        tqTransaction outer(db());
        addItem(u"outer", 1);
        {
            tqTransaction inner(db());
            addItem(u"inner", 2);
            inner.commit();  // joins: nothing is committed yet
        }
        // The count runs on a separate thread, so rows that are not yet committed must not show up
        // there.
        std::thread([] {
            EXPECT_EQ("0", scalar("SELECT COUNT(*) FROM rm_item"));
        }).join();
        outer.commit();
    }
    EXPECT_EQ("2", count());

    // An inner transaction that ends without commit dooms the outermost one.
    {
        tqTransaction outer(db());
        addItem(u"outer 2", 3);
        {
            tqTransaction inner(db());
            addItem(u"inner 2", 4);
        }
        addItem(u"after the inner one", 5);
        // The result is checked only when commit raises; in both cases the count below must stay
        // at 2.
        const auto e = ormError([&] { outer.commit(); });
        if (e) {
            EXPECT_EQ(TQ_ERR_USAGE, e->getErrorId());
        }
    }
    // None of the three rows from the doomed outer transaction remains.
    EXPECT_EQ("2", count());

    // The connection is usable afterwards and no transaction is left over.
    addItem(u"later", 6);
    EXPECT_EQ("3", count());
}

TEST_F(Transactions, OtherThreadsDoNotSeeUncommittedRows) {
    // Counts through the layer with countOnly, so the count runs on the calling thread's
    // connection and sees that thread's open transaction.
    auto layerCount = [] {
        ItemTable q(nullptr);
        tqSelect s;
        s.addSource(q);
        s.countOnly = true;
        std::vector<tqRecord> rows;
        db()->execute(s, &rows);
        return rows.at(0).toInt64(0);
    };
    auto countFromAnotherThread = [&] {
        // n stays -1 when the worker throws, so the comparison that follows fails visibly.
        int64_t n = -1;
        std::thread([&] {
            try {
                n = layerCount();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }).join();
        return n;
    };

    tqTransaction tx(db());
    addItem(u"uncommitted", 1);
    EXPECT_EQ(1, layerCount());             // this thread: inside the transaction
    EXPECT_EQ(0, countFromAnotherThread());  // another thread: another connection
    // count() also reports 0 while the transaction is still open.
    EXPECT_EQ("0", count());
    tx.commit();
    EXPECT_EQ(1, countFromAnotherThread());
    EXPECT_EQ("1", count());
}

}  // namespace
}  // namespace relmap_test
