// What an update writes: only the members changed since the row was loaded,
// and counters changed by the server in one statement.
#include <gtest/gtest.h>

#include <thread>

#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;

class Changes : public RelmapDb {};

TEST_F(Changes, TwoObjectsOnOneRowKeepEachOthersChange) {
    const int64_t id = addItem(u"before", 1, int64_t{10});

    // Both load the row, then each changes another column: a log-in stamping
    // its time racing a "disable" must not undo the other.
    ItemTable first(db());
    first.id.setValue(id);
    first.get();
    ItemTable second(db());
    second.id.setValue(id);
    second.get();

    first.name.setValue(u"renamed");
    first.update();
    second.qty.setValue(2);
    second.update();

    EXPECT_EQ(scalar("SELECT CONCAT(name, '/', qty, '/', ref) FROM rm_item WHERE id = " + std::to_string(id)),
              "renamed/2/10");
}

TEST_F(Changes, WrittenMembersAreStoredAndNotWrittenAgain) {
    const int64_t id = addItem(u"a", 1);
    ItemTable t(db());
    t.id.setValue(id);
    t.get();
    EXPECT_FALSE(t.name.isChanged());
    t.name.setValue(u"b");
    EXPECT_TRUE(t.name.isChanged());
    t.update();
    EXPECT_FALSE(t.name.isChanged());

    // Another writer changes the name; a second update of the object that
    // changes nothing new leaves it alone.
    kelvo::test::exec("UPDATE rm_item SET name = 'other' WHERE id = " + std::to_string(id));
    t.qty.setValue(5);
    t.update();
    EXPECT_EQ(scalar("SELECT CONCAT(name, '/', qty) FROM rm_item WHERE id = " + std::to_string(id)), "other/5");

    // A member set to NULL counts as a change as well.
    t.ref.setNull();
    t.update();
    EXPECT_EQ(scalar("SELECT ref IS NULL FROM rm_item WHERE id = " + std::to_string(id)), "1");
}

TEST_F(Changes, InsertedObjectUpdatesOnlyLaterChanges) {
    ItemTable t(db());
    t.name.setValue(u"new");
    t.qty.setValue(3);
    t.insert();
    EXPECT_FALSE(t.name.isChanged());
    EXPECT_FALSE(t.id.isChanged());
    kelvo::test::exec("UPDATE rm_item SET name = 'other'");
    t.qty.setValue(4);
    t.update();
    EXPECT_EQ(scalar("SELECT CONCAT(name, '/', qty) FROM rm_item"), "other/4");
}

// An update on rm_second's amount by a delta, run alone.
void addToAmount(int64_t id, int64_t delta, bool clamp) {
    SecondTable t(nullptr);
    tqUpdate update;
    update.addSource(t);
    update.addIncrement(t.amount, delta, clamp);
    update.condition = tqRawExpr(t.id == String::toString(id));
    db()->execute(update);
}

int64_t insertSecond(int64_t amount) {
    SecondTable t(db());
    t.amount.setValue(amount);
    t.insert();
    return t.id.getValue().int64Value;
}

std::string amountOf(int64_t id) { return scalar("SELECT amount FROM rm_second WHERE id = " + std::to_string(id)); }

TEST_F(Changes, IncrementsRenderFromNumbers) {
    SecondTable t(nullptr);
    tqUpdate update;
    update.addSource(t);
    t.label.setValue(u"x");
    update.fields.push_back(&t.label);
    update.addIncrement(t.amount, 5);
    update.addIncrement(t.id, -7, true);
    EXPECT_EQ(u8(update.toString(u"mysql")),
              "UPDATE `rm_second` SET `rm_second`.`label` = 'x', `rm_second`.`amount` = `rm_second`.`amount` + 5, "
              "`rm_second`.`id` = GREATEST(0, `rm_second`.`id` - 7) WHERE True");

    tqUpdate onText;
    onText.addSource(t);
    onText.addIncrement(t.label, 1);
    EXPECT_EQ(ormError([&] { onText.toString(u"mysql"); })->getErrorId(), TQ_ERR_USAGE);
}

TEST_F(Changes, ConcurrentIncrementsAddUp) {
    const int64_t id = insertSecond(0);
    constexpr int kThreads = 50;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int k = 0; k < kThreads; ++k) {
        threads.emplace_back([&] {
            try {
                addToAmount(id, 1, false);
            } catch (...) {
                ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(amountOf(id), "50");
}

TEST_F(Changes, ClampedSubtractionStopsAtZero) {
    struct Case {
        int64_t start;
        int64_t delta;
        const char* expected;
    };
    const Case cases[] = {{10, -3, "7"}, {10, -10, "0"}, {10, -11, "0"}, {0, -1, "0"}, {5, 4, "9"}};
    for (const Case& c : cases) {
        const int64_t id = insertSecond(c.start);
        addToAmount(id, c.delta, true);
        EXPECT_EQ(amountOf(id), c.expected) << c.start << " " << c.delta;
    }
    // Without the clamp the sum goes below zero.
    const int64_t id = insertSecond(1);
    addToAmount(id, -3, false);
    EXPECT_EQ(amountOf(id), "-2");
}

TEST_F(Changes, SumOutOfRangeIsRefused) {
    const int64_t id = insertSecond(INT64_MAX);
    EXPECT_TRUE(ormError([&] { addToAmount(id, 1, false); }).has_value());
    EXPECT_EQ(amountOf(id), std::to_string(INT64_MAX));
}

}  // namespace
}  // namespace relmap_test
