// Strategies: adding, editing and reading them within their account.
#include <gtest/gtest.h>

#include "kelvo_test/table_rows.h"
#include "strategy_testing.h"

namespace {

using namespace strategy_testing;

// Builds an including filter of the given kind, with the text converted to UTF-16. The kind
// decides which table receives the filter: the counts below expect directory filters in
// t_strategy_dir_filter and file filters in t_strategy_file_filter.
tqFilterInfo textFilter(tqFilterType type, const std::string& value) {
    tqFilterInfo f;
    f.filterType = type;
    f.include = 1;
    f.value = u(value);
    return f;
}

class Strategies : public StrategyTest {
protected:
    // Fills every field that add and edit read. The three options get distinct values (2, 3 and
    // 4), so an expected row shows which column kept which value. The id is not set here; tests
    // that need one assign it themselves.
    tqStrategyInfo newStrategy(int64_t groupId, const std::string& name) {
        tqStrategyInfo strategy;
        strategy.groupId = groupId;
        strategy.name = u(name);
        strategy.type = u"file";
        strategy.description = u"desc";
        strategy.useMedia = true;
        strategy.compress = 2;
        strategy.maxConnect = 3;
        strategy.entDuplicates = 4;
        return strategy;
    }

    // Reads every strategy column in id order, so one equality compares the whole table before and
    // after a refused call.
    static Rows strategyRows() {
        return kt::query(
            "SELECT f_strategy_id, f_strategy_group_id, f_media_svr_id, f_strategy_name, f_strategy_type, "
            "f_compress, f_max_connect, f_ent_duplicates, f_description FROM t_strategy ORDER BY f_strategy_id");
    }
};

TEST_F(Strategies, AddStoresTheRowFiltersAndPlans) {
    // useMedia is true here, and the expected row stores 0 in f_media_svr_id. The second strategy
    // below turns it off and expects -1.
    tqStrategyInfo strategy = newStrategy(alphaSecond, "nightly");
    strategy.filters.push_back(textFilter(FILTER_DIR, "/tmp"));
    // One task and one event plan together give the two t_strategy_plan rows counted below.
    strategy.tasks.push_back(new tqTaskOnce());
    strategy.eventPlans.push_back(tqEventPlanInfo{});
    manager->addStrategy(alpha, strategy);
    // addStrategy writes the new id back into the struct it was given. Every later query and
    // expected row is built from that id.
    ASSERT_GT(strategy.strategyId, 0);
    // The "TRUE" where-clause selects every row; it works only because this is the sole strategy
    // row at this point.
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_strategy",
                     {"f_strategy_id", "f_strategy_group_id", "f_media_svr_id", "f_strategy_name", "f_strategy_type",
                      "f_compress", "f_max_connect", "f_ent_duplicates", "f_description"},
                     "TRUE"),
        (kt::NamedRow{{"f_strategy_id", s(strategy.strategyId)},
                      {"f_strategy_group_id", s(alphaSecond)},
                      {"f_media_svr_id", "0"},
                      {"f_strategy_name", "nightly"},
                      {"f_strategy_type", "file"},
                      {"f_compress", "2"},
                      {"f_max_connect", "3"},
                      {"f_ent_duplicates", "4"},
                      {"f_description", "desc"}}));
    EXPECT_EQ(count("t_strategy_dir_filter"), "1");
    EXPECT_EQ(count("t_strategy_plan"), "2");

    tqStrategyInfo noMedia = newStrategy(alphaDefault, "weekly");
    noMedia.useMedia = false;
    manager->addStrategy(alpha, noMedia);
    // With useMedia off, the media column holds -1 instead of 0.
    EXPECT_EQ(kt::scalar("SELECT f_media_svr_id FROM t_strategy WHERE f_strategy_id = " + s(noMedia.strategyId)),
              "-1");

    // Round trip: reading each strategy back must turn the stored 0 into useMedia true and the
    // stored -1 into false.
    for (const auto& c : {std::make_pair(strategy.strategyId, true), std::make_pair(noMedia.strategyId, false)}) {
        tqStrategyInfo back;
        back.strategyId = c.first;
        manager->getStrategyInfo(alpha, back);
        EXPECT_EQ(back.useMedia, c.second);
    }
}

TEST_F(Strategies, AddRefusalsWriteNothing) {
    // The "taken" row is added before the snapshot, so it is part of the baseline every refusal is
    // compared against.
    addStrategyRow(alphaDefault, "taken");
    const Rows before = strategyRows();
    struct Case {
        int64_t groupId;
        std::string name;
        const char16_t* key;
    };
    // Both a group of another account and a group that does not exist give FAILED1. The name
    // "taken" gives FAILED2 even though it lives in alphaDefault and the target is alphaSecond, so
    // the clash check spans the whole account. A 101-character name gives the plain FAILED key.
    for (const Case& c : {Case{betaOther, "fresh", u"IDS_ADD_STRATEGY_FAILED1"},
                          Case{999999, "fresh", u"IDS_ADD_STRATEGY_FAILED1"},
                          Case{alphaSecond, "taken", u"IDS_ADD_STRATEGY_FAILED2"},
                          Case{alphaSecond, std::string(101, 'n'), u"IDS_ADD_STRATEGY_FAILED"}}) {
        SCOPED_TRACE(c.name);
        tqStrategyInfo strategy = newStrategy(c.groupId, c.name);
        // Each refused strategy carries a file filter, so any refusal that still wrote its filter
        // would break the zero file-filter count at the end.
        strategy.filters.push_back(textFilter(FILTER_FILE, "a"));
        kt::expectCatalogueError([&] { manager->addStrategy(alpha, strategy); }, c.key);
        // A refused add leaves the id at 0.
        EXPECT_EQ(strategy.strategyId, 0);
    }
    // The name of another account's strategy is free.
    tqStrategyInfo strategy = newStrategy(betaOther, "taken");
    // Beta adds "taken" although alpha already has a strategy with that name; the name check is
    // per account.
    manager->addStrategy(beta, strategy);
    // Exactly one row more than the baseline, and no file filter, because this strategy carries
    // none. So none of the four refusals left a row or a filter behind.
    EXPECT_EQ(strategyRows().size(), before.size() + 1);
    EXPECT_EQ(count("t_strategy_file_filter"), "0");
}

TEST_F(Strategies, AFailingAddIsUndoneWhole) {
    tqStrategyInfo strategy = newStrategy(alphaSecond, "nightly");
    // The id is reset to 0 so both failed adds start from the same state, and the checks after
    // them can show it was not written back.
    strategy.strategyId = 0;
    strategy.filters.push_back(textFilter(FILTER_DIR, "/tmp"));
    strategy.eventPlans.push_back(tqEventPlanInfo{});
    {
        // The injected failure is active only inside this scope and hits a plan insert. The zero
        // counts that follow show that neither the strategy row nor the directory filter from the
        // same add remained.
        kt::FailingStatement failing("t_strategy_plan", "INSERT", "NEW.f_plan_type = 5");
        // A plan-write failure reaches the caller as the raw ORM error. A failure on the strategy
        // row itself is instead wrapped under IDS_ADD_STRATEGY_FAILED, with the signalled error as
        // its cause.
        expectORMError([&] { manager->addStrategy(alpha, strategy); }, kSignalled);
    }
    EXPECT_EQ(strategy.strategyId, 0);
    EXPECT_EQ(count("t_strategy"), "0");
    EXPECT_EQ(count("t_strategy_dir_filter"), "0");
    {
        kt::FailingStatement failing("t_strategy", "INSERT", "NEW.f_strategy_name = 'nightly'");
        kt::expectErrorWithCause([&] { manager->addStrategy(alpha, strategy); }, u"IDS_ADD_STRATEGY_FAILED", kSignalled);
    }
    EXPECT_EQ(count("t_strategy"), "0");
}

TEST_F(Strategies, EditKeepsKindOptionsFiltersAndPlans) {
    // The helper's arguments are type "file", options 1, 2 and 3, and a media value of 0. The
    // reading test passes -1 there and gets useMedia false back.
    const int64_t id = addStrategyRow(alphaDefault, "mine", "file", 1, 2, 3, 0);
    kt::insertRow("t_strategy_file_filter", {{"f_strategy_id", n(id)}, {"f_file_name", "x"}});
    kt::insertRow("t_strategy_plan", {{"f_strategy_id", n(id)}, {"f_plan_type", 3}});
    // A second strategy in the same account gives the rename step below a name to clash with.
    addStrategyRow(alphaSecond, "sibling");

    // Keeping its own name must not count as a clash with itself.
    tqStrategyInfo strategy = newStrategy(alphaSecond, "mine");  // its own name is kept
    strategy.strategyId = id;
    strategy.useMedia = false;
    strategy.type = u"other";
    strategy.compress = 9;
    strategy.maxConnect = 9;
    strategy.entDuplicates = 9;
    strategy.description = u"new text";
    manager->editStrategy(alpha, strategy);
    // The group, name and description follow the edit, and the media column becomes -1 from
    // useMedia false. The type stays "file" and the options stay 1, 2 and 3, although "other" and
    // 9 were sent.
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_strategy",
                                     {"f_strategy_group_id", "f_media_svr_id", "f_strategy_name", "f_strategy_type",
                                      "f_compress", "f_max_connect", "f_ent_duplicates", "f_description"},
                                     "f_strategy_id = " + s(id)),
                        (kt::NamedRow{{"f_strategy_group_id", s(alphaSecond)},
                                      {"f_media_svr_id", "-1"},
                                      {"f_strategy_name", "mine"},
                                      {"f_strategy_type", "file"},
                                      {"f_compress", "1"},
                                      {"f_max_connect", "2"},
                                      {"f_ent_duplicates", "3"},
                                      {"f_description", "new text"}}));
    // The edit sends empty filter and plan lists, yet the existing single rows remain.
    EXPECT_EQ(count("t_strategy_file_filter"), "1");
    EXPECT_EQ(count("t_strategy_plan"), "1");

    strategy.name = u"sibling";
    // Renaming to a name held in the same account is refused with FAILED2, and the stored name is
    // unchanged.
    kt::expectCatalogueError([&] { manager->editStrategy(alpha, strategy); }, u"IDS_EDIT_STRATEGY_FAILED2");
    EXPECT_EQ(kt::scalar("SELECT f_strategy_name FROM t_strategy WHERE f_strategy_id = " + s(id)), "mine");

    // The name of another account's strategy is free.
    addStrategyRow(betaOther, "theirs");
    strategy.name = u"theirs";
    // The name "theirs" belongs to beta, so alpha may take it.
    manager->editStrategy(alpha, strategy);
    EXPECT_EQ(kt::scalar("SELECT f_strategy_name FROM t_strategy WHERE f_strategy_id = " + s(id)), "theirs");
}

TEST_F(Strategies, AnotherAccountsStrategyCannotBeEdited) {
    const int64_t theirs = addStrategyRow(betaOther, "theirs", "file", 1, 2, 3, 0);
    kt::insertRow("t_strategy_file_filter", {{"f_strategy_id", n(theirs)}, {"f_file_name", "x"}});
    const Rows before = strategyRows();

    tqStrategyInfo strategy = newStrategy(alphaSecond, "stolen");
    strategy.strategyId = theirs;
    // The target group is alpha's own, so this refusal comes from the strategy belonging to beta.
    // Both edit calls give the same key.
    kt::expectCatalogueError([&] { manager->editStrategy(alpha, strategy); }, u"IDS_STRATEGY_GROUP_NOT_EXITS");
    kt::expectCatalogueError([&] { manager->editStrategyOption(alpha, strategy); }, u"IDS_STRATEGY_GROUP_NOT_EXITS");
    // Its own group may not be named either.
    strategy.groupId = betaOther;
    // With a foreign group and a foreign strategy at once, the group key FAILED1 is reported, so
    // the group is checked before the strategy.
    kt::expectCatalogueError([&] { manager->editStrategy(alpha, strategy); }, u"IDS_EDIT_STRATEGY_FAILED1");
    // None of the refused edits touched the strategy rows or the file filter.
    EXPECT_EQ(strategyRows(), before);
    EXPECT_EQ(count("t_strategy_file_filter"), "1");

    strategy.strategyId = 999999;
    strategy.groupId = alphaSecond;
    // An id that does not exist gets the same key as another account's id.
    kt::expectCatalogueError([&] { manager->editStrategy(alpha, strategy); }, u"IDS_STRATEGY_GROUP_NOT_EXITS");
    kt::expectCatalogueError([&] { manager->editStrategyOption(alpha, strategy); }, u"IDS_STRATEGY_GROUP_NOT_EXITS");
    // The read is wrapped in try/catch by hand because the test checks the cause's ORM error id,
    // TQ_ERR_NO_ROW, not just the catalogue message.
    try {
        manager->getStrategyInfo(alpha, strategy);
        ADD_FAILURE() << "no exception";
    } catch (const cpp::lang::Exception& e) {
        EXPECT_EQ(e.getMessage(), tqLoadString(u"IDS_SPECIAL_STRATEGY_NOT_EXIST"));
        ASSERT_NE(e.getCause(), nullptr);
        EXPECT_EQ(e.getCause()->getErrorId(), tqorm::TQ_ERR_NO_ROW);
    }
}

TEST_F(Strategies, FailingUpdatesCarryTheirCause) {
    const int64_t id = addStrategyRow(alphaDefault, "mine");
    // The failure matches the row named 'mine', so both edit calls fail. Each wraps the signalled
    // error under its own key.
    kt::FailingStatement failing("t_strategy", "UPDATE", "OLD.f_strategy_name = 'mine'");
    tqStrategyInfo strategy = newStrategy(alphaDefault, "mine");
    strategy.strategyId = id;
    kt::expectErrorWithCause([&] { manager->editStrategy(alpha, strategy); }, u"IDS_EDIT_STRATEGY_FAILED", kSignalled);
    kt::expectErrorWithCause([&] { manager->editStrategyOption(alpha, strategy); }, u"IDS_EDIT_STRATEGY_OPTION_FAILED",
                         kSignalled);
}

// editStrategyOption changes only compress and maxConnect and replaces the filters. The expected
// row keeps the group, name, description, ent_duplicates 3 and media 0, although the struct sends
// alphaSecond, "renamed", 4 and useMedia false.
TEST_F(Strategies, EditOptionChangesOptionsAndFiltersOnly) {
    const int64_t id = addStrategyRow(alphaDefault, "mine", "file", 1, 2, 3, 0);
    kt::insertRow("t_strategy_file_filter", {{"f_strategy_id", n(id)}, {"f_file_name", "old"}});
    tqStrategyInfo strategy = newStrategy(alphaSecond, "renamed");
    strategy.strategyId = id;
    strategy.useMedia = false;
    strategy.compress = 7;
    strategy.maxConnect = 8;
    strategy.filters.push_back(textFilter(FILTER_DIR, "/new"));
    manager->editStrategyOption(alpha, strategy);
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_strategy",
                                     {"f_strategy_group_id", "f_media_svr_id", "f_strategy_name", "f_compress",
                                      "f_max_connect", "f_ent_duplicates", "f_description"},
                                     "TRUE"),
                        (kt::NamedRow{{"f_strategy_group_id", s(alphaDefault)},
                                      {"f_media_svr_id", "0"},
                                      {"f_strategy_name", "mine"},
                                      {"f_compress", "7"},
                                      {"f_max_connect", "8"},
                                      {"f_ent_duplicates", "3"},
                                      {"f_description", "mine text"}}));
    // Filters are replaced as a whole across kinds: the old file filter is gone and only the new
    // directory filter remains.
    EXPECT_EQ(count("t_strategy_file_filter"), "0");
    EXPECT_EQ(kt::scalar("SELECT f_dir_name FROM t_strategy_dir_filter"), "/new");

    // A failing filter write leaves the options as they were too.
    strategy.compress = 1;
    // "/new" stays in the list, so this call would rewrite the directory filter and also try the
    // failing file filter.
    strategy.filters.push_back(textFilter(FILTER_FILE, "poison"));
    // The failure stays active until the end of the test.
    kt::FailingStatement failing("t_strategy_file_filter", "INSERT", "NEW.f_file_name = 'poison'");
    expectORMError([&] { manager->editStrategyOption(alpha, strategy); }, kSignalled);
    // compress is still 7 although 1 was sent: the option update is undone together with the
    // failed filter writes, and the one directory filter survives.
    EXPECT_EQ(kt::scalar("SELECT f_compress FROM t_strategy"), "7");
    EXPECT_EQ(count("t_strategy_dir_filter"), "1");
}

TEST_F(Strategies, ReadingTwiceAppendsFiltersAndEventPlansButNotTasks) {
    // A media value of -1 must read back as useMedia false.
    const int64_t id = addStrategyRow(alphaSecond, "mine", "db", 1, 2, 3, -1);
    kt::insertRow("t_strategy_dir_filter", {{"f_strategy_id", n(id)}, {"f_dir_name", "/d"}});
    kt::insertRow("t_strategy_plan", {{"f_strategy_id", n(id)}, {"f_plan_type", 0}});
    kt::insertRow("t_strategy_plan", {{"f_strategy_id", n(id)}, {"f_plan_type", 5}, {"f_event_type", 2}});
    tqStrategyInfo strategy;
    strategy.strategyId = id;
    manager->getStrategyInfo(alpha, strategy);
    // The second read overwrites the scalar fields but appends to the lists. The one filter row
    // and the event-plan row each appear twice, while the task list still holds one entry.
    manager->getStrategyInfo(alpha, strategy);
    EXPECT_FALSE(strategy.useMedia);
    EXPECT_EQ(strategy.compress, 1);
    EXPECT_EQ(strategy.maxConnect, 2);
    EXPECT_EQ(strategy.entDuplicates, 3);
    EXPECT_EQ(strategy.groupId, alphaSecond);
    EXPECT_EQ(strategy.name, u"mine");
    EXPECT_EQ(strategy.type, u"db");
    EXPECT_EQ(strategy.description, u"mine text");
    EXPECT_EQ(strategy.filters.size(), 2u);
    EXPECT_EQ(strategy.eventPlans.size(), 2u);
    EXPECT_EQ(strategy.tasks.size(), 1u);
}

TEST_F(Strategies, NamesOfAnIdList) {
    const int64_t a = addStrategyRow(alphaDefault, "A");
    const int64_t b = addStrategyRow(alphaDefault, "B");
    // An empty id list gives an empty string.
    EXPECT_EQ(tqGetStrategyNames(db, u""), u"");
    const String names = tqGetStrategyNames(db, u(s(a) + "," + s(b)));
    // The names are joined with ", ", and the test accepts either order.
    EXPECT_TRUE(names == u"A, B" || names == u"B, A") << names.toUtf8();
}

}  // namespace
