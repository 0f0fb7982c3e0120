// Strategy groups: the default group, adding, editing and deleting groups,
// and moving strategies between the groups of one account.
#include <gtest/gtest.h>

#include "core/library.h"
#include "jobs/job_steps.h"
#include "kelvo_test/table_rows.h"
#include "strategy_testing.h"

namespace {

using namespace strategy_testing;

class StrategyGroups : public StrategyTest {
protected:
    Rows groups() {
        // Snapshot of every group column in id order, compared whole after refused calls.
        return kt::query("SELECT f_strategy_group_id, f_account_id, f_strategy_group, f_default, f_description "
                         "FROM t_strategy_group ORDER BY f_strategy_group_id");
    }
};

TEST_F(StrategyGroups, DefaultGroupHasTheCatalogueTexts) {
    const int64_t account = kt::addAccount("gamma");
    // A new account gets its default group here, so the test can check its catalogue texts and the
    // default lookup.
    const int64_t id = tqCreateDefaultStrategyGroup(db, account);
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_strategy_group", {"f_strategy_group", "f_default", "f_description"},
                     "f_strategy_group_id = " + s(id)),
        (kt::NamedRow{{"f_strategy_group", tqLoadString(u"IDS_USER_DEFAULT_STRATEGY_GROUP").toUtf8()},
                      {"f_default", "1"},
                      {"f_description", tqLoadString(u"IDS_USER_DEFAULT_STRATEGY_GROUP_DES").toUtf8()}}));
    EXPECT_EQ(tqGetDefaultStrategyGroup(db, account), id);
}

TEST_F(StrategyGroups, AddChecksTheNameWithinTheAccount) {
    const Rows before = groups();
    // Alpha already has a group named "second", so adding another one is refused and writes
    // nothing.
    kt::expectCatalogueError([&] { manager->addStrategyGroup(alpha, u"second", u"d", u"", {}); },
                             u"IDS_STRATEGY_GROUP_EXISTS");
    EXPECT_EQ(groups(), before);

    // The same name in another account, no moves: only the group row.
    const int64_t id = manager->addStrategyGroup(beta, u"second", u"desc", u"", {});
    // A group created in beta is not a default group (0) and belongs to beta, with no strategy
    // moved.
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_strategy_group", {"f_account_id", "f_strategy_group", "f_default", "f_description"},
                     "f_strategy_group_id = " + s(id)),
        (kt::NamedRow{
            {"f_account_id", s(beta)}, {"f_strategy_group", "second"}, {"f_default", "0"}, {"f_description", "desc"}}));
    EXPECT_EQ(groups().size(), before.size() + 1);
}

TEST_F(StrategyGroups, AddRefusesTooLongTextsAndWritesNothing) {
    const Rows before = groups();
    // A 101-character name and a 201-character description are each refused with the same key.
    kt::expectCatalogueError([&] { manager->addStrategyGroup(alpha, u(std::string(101, 'n')), u"", u"", {}); },
                             u"IDS_ADD_STRATEGY_GROUP_ERROR");
    kt::expectCatalogueError([&] { manager->addStrategyGroup(alpha, u"ok", u(std::string(201, 'd')), u"", {}); },
                             u"IDS_ADD_STRATEGY_GROUP_ERROR");
    EXPECT_EQ(groups(), before);
}

TEST_F(StrategyGroups, AddMovesListedStrategiesThenEachPairInOrder) {
    const int64_t a = addStrategyRow(alphaDefault, "a");
    const int64_t b = addStrategyRow(alphaDefault, "b");
    const int64_t c = addStrategyRow(alphaDefault, "c");
    // The listed strategies go to the new group first, then each (target, list) pair is applied in
    // order. Spaces around a comma are accepted, and a pair with an empty list moves nothing
    // without error.
    const int64_t id = manager->addStrategyGroup(
        alpha, u"third", u"", u(s(a) + "," + s(b)),
        Moves{{u(s(alphaSecond)), u(s(b) + " , " + s(c))}, {u(s(alphaSecond)), u""}});
    EXPECT_EQ(groupOf(a), s(id));
    EXPECT_EQ(groupOf(b), s(alphaSecond));  // the later list wins
    EXPECT_EQ(groupOf(c), s(alphaSecond));
}

TEST_F(StrategyGroups, MovesStayWithinTheAccount) {
    const int64_t mine = addStrategyRow(alphaDefault, "mine");
    const int64_t theirs = addStrategyRow(betaDefault, "theirs");

    // Another account's strategy listed for an alpha group does not move.
    manager->editStrategyGroup(alpha, alphaSecond, u"second", u"", u(s(mine) + "," + s(theirs)), {});
    // The foreign id in the list is skipped without error, while the account's own strategy moves.
    EXPECT_EQ(groupOf(mine), s(alphaSecond));
    EXPECT_EQ(groupOf(theirs), s(betaDefault));

    // A pair whose target is another account's group moves nothing.
    manager->editStrategyGroup(alpha, alphaSecond, u"second", u"", u"", Moves{{u(s(betaOther)), u(s(mine))}});
    // A pair whose target group is beta's moves nothing and raises no error.
    EXPECT_EQ(groupOf(mine), s(alphaSecond));

    // The shared function on its own: only the target group's account.
    tqMoveStrategiesToGroup(db, alphaDefault, u(s(mine) + "," + s(theirs)));
    // Called directly, the function moves only strategies of the target group's account.
    EXPECT_EQ(groupOf(mine), s(alphaDefault));
    EXPECT_EQ(groupOf(theirs), s(betaDefault));
    // An unknown target group moves nothing and raises no error.
    tqMoveStrategiesToGroup(db, 999999, u(s(mine)));
    EXPECT_EQ(groupOf(mine), s(alphaDefault));
}

TEST_F(StrategyGroups, ABadListMovesNothing) {
    const int64_t a = addStrategyRow(alphaDefault, "a");
    const int64_t b = addStrategyRow(alphaDefault, "b");
    // The bad lists are a non-numeric entry, an empty entry between commas and a trailing comma;
    // each is refused.
    for (const std::string& list : {s(a) + ",x", s(a) + ",," + s(b), s(a) + ","}) {
        SCOPED_TRACE(list);
        kt::expectCatalogueError([&] { tqMoveStrategiesToGroup(db, alphaSecond, u(list)); },
                                 u"IDS_UPDATE_STRATEGY_GROUP_ERROR");
        // A bad list in a later pair: the first list does not move either.
        kt::expectCatalogueError(
            [&] { tqAssignStrategyGroups(db, alphaSecond, u(s(a)), Moves{{u(s(alphaSecond)), u(list)}}); },
            u"IDS_UPDATE_STRATEGY_GROUP_ERROR");
        // Strategy a was valid in the first list, yet it stays put: a bad list anywhere stops
        // every move in the call.
        EXPECT_EQ(groupOf(a), s(alphaDefault));
        EXPECT_EQ(groupOf(b), s(alphaDefault));
    }
    // A failing move of a later pair leaves the earlier ones undone.
    kt::FailingStatement failing("t_strategy", "UPDATE", "NEW.f_strategy_name = 'b'");
    // The move of b fails after a's move to the new group. Both a's move and the new group row are
    // undone.
    kt::expectCatalogueError(
        [&] { manager->addStrategyGroup(alpha, u"third", u"", u(s(a)), Moves{{u(s(alphaSecond)), u(s(b))}}); },
        u"IDS_UPDATE_STRATEGY_GROUP_ERROR");
    EXPECT_EQ(groupOf(a), s(alphaDefault));
    EXPECT_EQ(kt::count("t_strategy_group", "f_strategy_group = 'third'"), "0");
}

TEST_F(StrategyGroups, EditRenamesAnyGroupOfTheAccountOnly) {
    // The name of another group is accepted; the default group stays the
    // default.
    manager->editStrategyGroup(alpha, alphaDefault, u"second", u"renamed", u"", {});
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_strategy_group", {"f_strategy_group", "f_default", "f_description"},
                     "f_strategy_group_id = " + s(alphaDefault)),
        (kt::NamedRow{{"f_strategy_group", "second"}, {"f_default", "1"}, {"f_description", "renamed"}}));
    EXPECT_EQ(tqGetDefaultStrategyGroup(db, alpha), alphaDefault);

    const Rows before = groups();
    // A foreign group and an unknown group get the same refusal.
    for (int64_t id : {betaOther, int64_t{999999}}) {
        kt::expectCatalogueError([&] { manager->editStrategyGroup(alpha, id, u"x", u"", u"", {}); },
                                 u"IDS_STRATEGY_GROUP_NOT_EXITS");
    }
    kt::expectCatalogueError(
        [&] { manager->editStrategyGroup(alpha, alphaSecond, u(std::string(101, 'n')), u"", u"", {}); },
        u"IDS_MODIFY_STRATEGY_GROUP_ERROR");
    // None of the refused edits changed any group row.
    EXPECT_EQ(groups(), before);
}

TEST_F(StrategyGroups, DeleteMovesItsStrategiesToTheDefaultGroup) {
    const int64_t a = addStrategyRow(alphaSecond, "a");
    const int64_t b = addStrategyRow(alphaSecond, "b");
    const int64_t keep = addStrategyRow(alphaDefault, "keep");
    // Delete returns the default group's id; the deleted group's strategies move there, and the
    // strategy already in the default group stays.
    EXPECT_EQ(manager->delStrategyGroup(alpha, alphaSecond), alphaDefault);
    for (int64_t id : {a, b, keep}) EXPECT_EQ(groupOf(id), s(alphaDefault));
    EXPECT_EQ(kt::count("t_strategy_group", "f_strategy_group_id = " + s(alphaSecond)),
              "0");
}

TEST_F(StrategyGroups, DeleteRefusalsChangeNothing) {
    const int64_t a = addStrategyRow(alphaSecond, "a");
    const int64_t other = addStrategyRow(betaOther, "other");
    const Rows before = groups();
    // The default group itself cannot be deleted.
    kt::expectCatalogueError([&] { manager->delStrategyGroup(alpha, alphaDefault); },
                             u"IDS_DEF_STRATEGY_GROUP_DEL_ERROR");
    kt::expectCatalogueError([&] { manager->delStrategyGroup(alpha, 999999); }, u"IDS_STRATEGY_GROUP_NOT_EXITS");
    kt::expectCatalogueError([&] { manager->delStrategyGroup(alpha, betaOther); }, u"IDS_STRATEGY_GROUP_NOT_EXITS");
    const int64_t gamma = kt::addAccount("gamma");
    // Gamma gets a group but, as the refusal key below shows, no default group, so its strategies
    // would have nowhere to go.
    const int64_t gammaGroup = addStrategyGroup(gamma, "only");
    kt::expectCatalogueError([&] { manager->delStrategyGroup(gamma, gammaGroup); },
                             u"IDS_DEF_STRATEGY_GROUP_NOT_EXISTS");
    // The only change is gamma's added group; each refusal left the groups and strategies as they
    // were.
    EXPECT_EQ(groups().size(), before.size() + 1);
    EXPECT_EQ(groupOf(a), s(alphaSecond));
    EXPECT_EQ(groupOf(other), s(betaOther));
}

TEST_F(StrategyGroups, AFailingDeleteKeepsTheStrategiesInTheGroup) {
    const int64_t a = addStrategyRow(alphaSecond, "a");
    {
        kt::FailingStatement failing("t_strategy_group", "DELETE", "OLD.f_strategy_group = 'second'");
        // When the group delete fails, the move of its strategy to the default group is undone as
        // well.
        kt::expectCatalogueError([&] { manager->delStrategyGroup(alpha, alphaSecond); },
                                 u"IDS_DEL_STRATEGY_GROUP_ERROR");
    }
    EXPECT_EQ(groupOf(a), s(alphaSecond));
    {
        kt::FailingStatement failing("t_strategy", "UPDATE", "NEW.f_strategy_name = 'a'");
        // When moving a strategy fails, the error carries the move key and the group is not
        // deleted.
        kt::expectCatalogueError([&] { manager->delStrategyGroup(alpha, alphaSecond); },
                                 u"IDS_MOVE_STRATEGY_TO_GROUP_ERROR");
    }
    EXPECT_EQ(groupOf(a), s(alphaSecond));
}

}  // namespace
