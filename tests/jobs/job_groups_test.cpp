// Job groups: the default groups of a user, adding, editing and deleting
// groups, and moving jobs between them.
#include <gtest/gtest.h>

#include "core/library.h"
#include "jobs/job_manager.h"
#include "jobs/job_steps.h"
#include "jobs_testing.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "storage/tape_job_manager.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Account alpha with user ann, account beta with user cid.
class DefaultJobGroups : public kt::ManagerTest {
protected:
    // The base SetUp runs before any row is added. alpha/ann is a matching account and user, and
    // beta/cid gives the tests a user who belongs to another account.
    void SetUp() override {
        ManagerTest::SetUp();
        alpha = kt::addAccount("alpha");
        ann = kt::addUser(alpha, "ann");
        beta = kt::addAccount("beta");
        cid = kt::addUser(beta, "cid");
    }

    using Creator = int64_t (*)(tqorm::tqDatabase*, int64_t, int64_t);
    // Pairs a default-group creator with the catalogue key of its failure message, so that one
    // loop can drive every creator and check the text it throws.
    struct Kind {
        Creator create;
        const char16_t* failureKey;
    };
    // The order is normal, CDP, then tape. FailingInsertCarriesItsCause takes only the first two
    // entries.
    static constexpr Kind kKinds[] = {
        {&tqCreateDefaultJobGroup, u"IDS_CREATE_DEFAULT_GROUP_FAILED"},
        {&tqCreateDefaultCdpJobGroup, u"IDS_CREATE_DEFAULT_CDP_GROUP_FAILED"},
        {&tqCreateDefaultTapeJobGroup, u"IDS_CREATE_DEFAULT_TAPE_GROUP_FAILED"},
    };

    // These are zero until SetUp stores the ids that the helpers return.
    int64_t alpha = 0, ann = 0, beta = 0, cid = 0;
};

// A user's normal and CDP default groups are separate rows. Both have f_default 1, and f_type
// tells them apart: 0 for normal, 1 for CDP.
TEST_F(DefaultJobGroups, OnePerKindWithCatalogueTexts) {
    const int64_t normal = tqCreateDefaultJobGroup(db, alpha, ann);
    const int64_t cdp = tqCreateDefaultCdpJobGroup(db, alpha, ann);
    EXPECT_NE(normal, cdp);
    // The expected names come from the string catalogue, converted to UTF-8 because the query
    // returns its cells as std::string.
    const std::string name = tqLoadString(u"IDS_USER_DEFAULT_JOB_GROUP").toUtf8();
    const std::string cdpName = tqLoadString(u"IDS_USER_DEFAULT_CDP_JOB_GROUP").toUtf8();
    EXPECT_EQ(kt::query("SELECT f_job_group_id, f_account_id, f_user_id, f_job_group, f_default, f_type "
                        "FROM t_job_group ORDER BY f_job_group_id"),
              (Rows{{std::to_string(normal), s(alpha), s(ann), name, "1", "0"},
                    {std::to_string(cdp), s(alpha), s(ann), cdpName, "1", "1"}}));
}

// A default group joins an account and its owner: each creator writes one
// only for a user of that account, checked where it writes.
TEST_F(DefaultJobGroups, OnlyForAUserOfTheAccount) {
    // The trace prints the failure key, so a failing check shows which creator it came from.
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(String(kind.failureKey).toUtf8());
        // cid belongs to beta, which makes him a foreign user for alpha. cid + 100 has no user row
        // at all. Both calls must be refused with IDS_JOB_USER_NOT_IN_ACCOUNT.
        for (const int64_t stranger : {cid, cid + 100}) {  // another account's user, no user
            kt::expectCatalogueError([&] { kind.create(db, alpha, stranger); }, u"IDS_JOB_USER_NOT_IN_ACCOUNT");
        }
        // The count comes back as text. "0" proves that neither refused call wrote a row.
        EXPECT_EQ(kt::count("t_job_group"), "0");
        // The same creator succeeds when the user belongs to the account, and the row records beta
        // and cid.
        const int64_t id = kind.create(db, beta, cid);
        EXPECT_EQ(kt::query("SELECT f_account_id, f_user_id FROM t_job_group WHERE f_job_group_id = " + s(id)),
                  (Rows{{s(beta), s(cid)}}));
        // Empties the table so the next kind's zero count starts from a clean state.
        kt::exec("DELETE FROM t_job_group");
    }
}

// While the table is missing, each creator throws a catalogue message. The database error is
// attached as the cause, with its error id.
TEST_F(DefaultJobGroups, FailingInsertCarriesItsCause) {
    kt::MissingTable missing("t_job_group");
    // The tape creator is not part of this loop.
    for (const Kind& kind : {kKinds[0], kKinds[1]}) {
        try {
            kind.create(db, alpha, ann);
            // This line is reached only if the creator returned without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const cpp::lang::Exception& e) {
            // The message is the text loaded from the kind's failureKey. The cause carries 1146,
            // the id the store reports while MissingTable is in scope.
            EXPECT_EQ(e.getMessage(), tqLoadString(kind.failureKey));
            ASSERT_NE(e.getCause(), nullptr);
            EXPECT_EQ(e.getCause()->getErrorId(), 1146);
        }
    }
}

}  // namespace

namespace {

using namespace jobs_testing;
using cpp::lang::String;
using Moves = std::vector<std::pair<String, String>>;

// Turns a UTF-8 string built with s() into a String. This lets job-id lists and group ids be
// passed as manager arguments.
String u(const std::string& text) { return String::fromUtf8(text); }

// Ann and Bob of one account, Cid of another; each user has the two default
// groups; Ann also has a second group of each kind.
class JobGroups : public kt::ManagersTest<tqJobDBManager> {
protected:
    // Users are added before their groups because the default-group creators refuse a user who is
    // not in the account. annNight and annMirror are non-default groups of each kind.
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("alpha");
        ann = kt::addUser(account, "ann");
        bob = kt::addUser(account, "bob");
        other = kt::addAccount("beta");
        cid = kt::addUser(other, "cid");
        annDefault = tqCreateDefaultJobGroup(db, account, ann);
        annCdpDefault = tqCreateDefaultCdpJobGroup(db, account, ann);
        bobDefault = tqCreateDefaultJobGroup(db, account, bob);
        cidDefault = tqCreateDefaultJobGroup(db, other, cid);
        annNight = addGroup(account, ann, "night", JOB_GROUP_NORMAL);
        annMirror = addGroup(account, ann, "mirror", JOB_GROUP_CDP);
    }
    // Returns the group id as text, so it compares directly with s(id).
    static std::string groupOf(int64_t jobId) {
        return kt::scalar("SELECT f_job_group_id FROM t_job WHERE f_job_id = " + s(jobId));
    }
    // A full snapshot ordered by id. Tests compare it before and after a refused call to show that
    // nothing changed.
    static Rows groups() {
        return kt::query("SELECT f_job_group_id, f_account_id, f_user_id, f_job_group, f_description, f_default, "
                         "f_type FROM t_job_group ORDER BY f_job_group_id");
    }
    // Job id and group id pairs, ordered by job id.
    static Rows jobs() { return kt::query("SELECT f_job_id, f_job_group_id FROM t_job ORDER BY f_job_id"); }
    static int64_t newestGroup() { return std::stoll(kt::scalar("SELECT MAX(f_job_group_id) FROM t_job_group")); }

    // These are zero until SetUp fills them.
    int64_t account = 0, ann = 0, bob = 0, other = 0, cid = 0;
    int64_t annDefault = 0, annCdpDefault = 0, bobDefault = 0, cidDefault = 0, annNight = 0, annMirror = 0;
};

TEST_F(JobGroups, NewGroupNameIsUniquePerUserAndKind) {
    // The arguments are account, user, name, description, a comma list of jobs to move in, the
    // moves to other groups, and the kind. A new normal group gets f_default 0 and f_type 0.
    const int64_t id = manager->addGroup(account, ann, u"weekly", u"every week", u"", {}, JOB_GROUP_NORMAL);
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_job_group",
                     {"f_account_id", "f_user_id", "f_job_group", "f_description", "f_default", "f_type"},
                     "f_job_group_id = " + s(id)),
        (kt::NamedRow{{"f_account_id", s(account)},
                      {"f_user_id", s(ann)},
                      {"f_job_group", "weekly"},
                      {"f_description", "every week"},
                      {"f_default", "0"},
                      {"f_type", "0"}}));
    const Rows before = groups();
    // Same user, same kind and same name: refused with IDS_JOB_GROUP_EXISTS. The snapshot check
    // that follows shows no row was added.
    kt::expectCatalogueError([&] { manager->addGroup(account, ann, u"weekly", u"", u"", {}, JOB_GROUP_NORMAL); },
                             u"IDS_JOB_GROUP_EXISTS");
    EXPECT_EQ(groups(), before);

    // Another kind, or another user, may bear the name.
    const int64_t cdp = manager->addGroup(account, ann, u"weekly", u"", u"", {}, JOB_GROUP_CDP);
    // After these calls three rows are named weekly: ann's normal, ann's CDP and bob's normal.
    const int64_t bobs = manager->addGroup(account, bob, u"weekly", u"", u"", {}, JOB_GROUP_NORMAL);
    EXPECT_EQ(kt::count("t_job_group", "f_job_group = 'weekly'"), "3");
    // The existence check is keyed on kind. Ann's CDP weekly is found, but her tape kind has no
    // weekly.
    EXPECT_TRUE(tqIsJobGroupExist(db, account, ann, u"weekly", JOB_GROUP_CDP));
    EXPECT_FALSE(tqIsJobGroupExist(db, account, ann, u"weekly", JOB_GROUP_TAPE));
    EXPECT_NE(cdp, bobs);

    // A name longer than its column is refused before anything is written.
    const Rows now = groups();
    // A 51-unit name is refused with IDS_ADD_JOB_GROUP_ERROR. The table matches the snapshot taken
    // after the two other weekly groups were added.
    kt::expectCatalogueError(
        [&] { manager->addGroup(account, ann, String(std::u16string(51, u'n')), u"", u"", {}, JOB_GROUP_NORMAL); },
        u"IDS_ADD_JOB_GROUP_ERROR");
    EXPECT_EQ(groups(), now);
}

// With the table missing, a name check or insert must fail loudly rather than answer "free".
TEST_F(JobGroups, FailingNameCheckIsNotTakenForAFreeName) {
    kt::MissingTable missing("t_job_group");
    // The existence check passes on tqORMException instead of returning false. A false answer
    // would let callers go on as if the name were unused.
    EXPECT_THROW(tqIsJobGroupExist(db, account, ann, u"night", JOB_GROUP_NORMAL), tqorm::tqORMException);
    kt::expectCatalogueError([&] { tqInsertJobGroup(db, account, ann, u"night", u"", JOB_GROUP_NORMAL); },
                             u"IDS_ADD_JOB_GROUP_ERROR");
    // The default-group look-up reports IDS_DEF_JOB_GROUP_NOT_EXISTS when the table cannot be
    // read.
    kt::expectCatalogueError([&] { tqGetDefaultJobGroup(db, account, ann, JOB_GROUP_NORMAL); },
                             u"IDS_DEF_JOB_GROUP_NOT_EXISTS");
}

// Moves are pairs of a target group id and a comma list of job ids. Spaces around commas are
// accepted, and an empty list moves nothing.
TEST_F(JobGroups, AddAndEditMoveTheListedJobs) {
    const int64_t j1 = addJob(annDefault, "j1");
    const int64_t j2 = addJob(annDefault, "j2");
    const int64_t j3 = addJob(annNight, "j3");
    const int64_t c1 = addJob(annCdpDefault, "c1");
    // Traced: j1 and j2 leave annDefault for the new group, and c1 goes to annMirror. annNight's
    // empty list leaves j3 where it was.
    const int64_t id = manager->addGroup(account, ann, u"weekly", u"", u(s(j1) + " , " + s(j2)),
                                         {{u(s(annMirror)), u(s(c1))}, {u(s(annNight)), u("")}}, JOB_GROUP_NORMAL);
    EXPECT_EQ(jobs(), (Rows{{s(j1), s(id)}, {s(j2), s(id)}, {s(j3), s(annNight)}, {s(c1), s(annMirror)}}));

    // A job named in two lists ends in the later one's group.
    manager->editGroup(account, annNight, u"late night", u"after midnight", u(s(j1)),
                       {{u(s(annDefault)), u(s(j1) + "," + s(j3))}});
    // j1 is listed for annNight and then for annDefault, so it ends in annDefault. j3 is taken out
    // of annNight by the same move.
    EXPECT_EQ(jobs(), (Rows{{s(j1), s(annDefault)}, {s(j2), s(id)}, {s(j3), s(annDefault)}, {s(c1), s(annMirror)}}));
    // Editing rewrites the name and description but keeps f_default and f_type.
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_job_group", {"f_job_group", "f_description", "f_default", "f_type"},
                     "f_job_group_id = " + s(annNight)),
        (kt::NamedRow{
            {"f_job_group", "late night"}, {"f_description", "after midnight"}, {"f_default", "0"}, {"f_type", "0"}}));
}

// Renaming annNight to "mirror", the name of ann's CDP group, is accepted. Renaming her default
// group is also accepted.
TEST_F(JobGroups, EditMayRepeatANameAndRenameTheDefault) {
    manager->editGroup(account, annNight, u"mirror", u"", u"", {});
    manager->editGroup(account, annDefault, u"everything", u"", u"", {});
    // annDefault was created before annNight, so "everything" comes first in id order.
    EXPECT_EQ(kt::query("SELECT f_job_group, f_default, f_type FROM t_job_group WHERE f_job_group_id IN (" +
                        s(annNight) + "," + s(annDefault) + ") ORDER BY f_job_group_id"),
              (Rows{{"everything", "1", "0"}, {"mirror", "0", "0"}}));
    // The default is still found after the rename, so the look-up does not depend on the group's
    // name.
    EXPECT_EQ(tqGetDefaultJobGroup(db, account, ann, JOB_GROUP_NORMAL), annDefault);

    const Rows before = groups();
    // Giving the group with the wrong account is treated the same as an id that has no row.
    kt::expectCatalogueError([&] { manager->editGroup(other, annNight, u"theirs", u"", u"", {}); },
                             u"IDS_JOB_GROUP_NOT_EXITS");
    kt::expectCatalogueError([&] { manager->editGroup(account, annNight + 100, u"gone", u"", u"", {}); },
                             u"IDS_JOB_GROUP_NOT_EXITS");
    // A 51-unit name fails with the modify error, not the add error.
    kt::expectCatalogueError(
        [&] { manager->editGroup(account, annNight, String(std::u16string(51, u'n')), u"", u"", {}); },
        u"IDS_MODIFY_JOB_GROUP_ERROR");
    {
        // Within this block, the UPDATE that writes 'poison' fails. The store error is reported as
        // IDS_MODIFY_JOB_GROUP_ERROR.
        kt::FailingStatement failing("t_job_group", "UPDATE", "NEW.f_job_group = 'poison'");
        kt::expectCatalogueError([&] { manager->editGroup(account, annNight, u"poison", u"", u"", {}); },
                                 u"IDS_MODIFY_JOB_GROUP_ERROR");
    }
    // None of the four refused edits changed any group row.
    EXPECT_EQ(groups(), before);
}

// Moves stay with the owner of the group being added or edited: jobs of
// another user or account are not taken, and a target of another owner
// takes nothing.
TEST_F(JobGroups, ForeignJobsAndTargetsChangeNothing) {
    const int64_t mine = addJob(annDefault, "mine");
    const int64_t bobs = addJob(bobDefault, "bobs");
    const int64_t cids = addJob(cidDefault, "cids");
    // The orphan's group id has no group row.
    const int64_t orphan = addJob(annDefault + 1000, "orphan");
    const std::string all = s(mine) + "," + s(bobs) + "," + s(cids) + "," + s(orphan);

    // Of the four listed jobs, only ann's own is taken. The others keep their groups.
    manager->editGroup(account, annNight, u"night", u"", u(all), {});
    EXPECT_EQ(jobs(), (Rows{{s(mine), s(annNight)}, {s(bobs), s(bobDefault)}, {s(cids), s(cidDefault)},
                            {s(orphan), s(annDefault + 1000)}}));

    // Targets of Bob, of another account, and without a group.
    manager->editGroup(account, annNight, u"night", u"", u"",
                       {{u(s(bobDefault)), u(all)}, {u(s(cidDefault)), u(all)}, {u(s(annNight + 1000)), u(all)}});
    // Targets owned by bob, by another account, or with no row take nothing, not even ann's own
    // job.
    EXPECT_EQ(jobs(), (Rows{{s(mine), s(annNight)}, {s(bobs), s(bobDefault)}, {s(cids), s(cidDefault)},
                            {s(orphan), s(annDefault + 1000)}}));

    // The free function keeps to the target's owner as well.
    tqMoveJobsToGroup(db, bobDefault, u(all));
    // A target that does not exist moves nothing.
    tqMoveJobsToGroup(db, annNight + 1000, u(all));
    // After the two refused targets, mine is still where the previous edit put it.
    EXPECT_EQ(groupOf(mine), s(annNight));
    // Ann's own default takes back only her job.
    tqMoveJobsToGroup(db, annDefault, u(all));
    EXPECT_EQ(jobs(), (Rows{{s(mine), s(annDefault)}, {s(bobs), s(bobDefault)}, {s(cids), s(cidDefault)},
                            {s(orphan), s(annDefault + 1000)}}));
}

// Any bad list rejects the whole call, including the parts of it that were valid.
TEST_F(JobGroups, BadListsAndFailingMovesChangeNothing) {
    const int64_t j1 = addJob(annDefault, "j1");
    const int64_t j2 = addJob(annDefault, "j2");
    const Rows groupsBefore = groups();
    const Rows jobsBefore = jobs();
    // The bad lists are: a non-number item, an empty item between commas, a bare word, and a
    // trailing comma.
    for (const std::string& bad : {s(j1) + ",x", s(j1) + ",," + s(j2), std::string("abc"), s(j1) + ","}) {
        SCOPED_TRACE(bad);
        // The free move function rejects each of them with IDS_UPDATE_JOB_GROUP_ERROR.
        kt::expectCatalogueError([&] { tqMoveJobsToGroup(db, annNight, u(bad)); }, u"IDS_UPDATE_JOB_GROUP_ERROR");
        // Neither the new group nor the good list of the same call stays.
        kt::expectCatalogueError(
            [&] { manager->addGroup(account, ann, u"weekly", u"", u(s(j2)), {{u(s(annNight)), u(bad)}}, JOB_GROUP_NORMAL); },
            u"IDS_UPDATE_JOB_GROUP_ERROR");
        // An edit with a bad list of its own also fails, and its rename does not stay.
        kt::expectCatalogueError([&] { manager->editGroup(account, annNight, u"renamed", u"", u(bad), {}); },
                                 u"IDS_UPDATE_JOB_GROUP_ERROR");
        // The snapshots match, so addGroup's new row and its j2 move were undone too.
        EXPECT_EQ(groups(), groupsBefore);
        EXPECT_EQ(jobs(), jobsBefore);
    }
    // A target that is not a number fails as the number parser does.
    EXPECT_THROW(manager->editGroup(account, annNight, u"renamed", u"", u(s(j1)), {{u"x1", u(s(j2))}}),
                 cpp::lang::FormatException);
    // The FormatException is passed on as it is, not mapped to a catalogue key, and the rename is
    // not kept.
    EXPECT_EQ(groups(), groupsBefore);

    // The second move fails: the rename and the first move are undone.
    kt::FailingStatement failing("t_job", "UPDATE", "NEW.f_job_id = " + s(j2));
    // j1's move into annNight succeeds, then j2's update fails. Both the rename and the j1 move
    // are undone, as the two snapshot checks show.
    kt::expectCatalogueError(
        [&] { manager->editGroup(account, annNight, u"renamed", u"", u(s(j1)), {{u(s(annDefault)), u(s(j2))}}); },
        u"IDS_UPDATE_JOB_GROUP_ERROR");
    EXPECT_EQ(groups(), groupsBefore);
    EXPECT_EQ(jobs(), jobsBefore);
}

// delGroup returns the id of the default group of the same kind, which is where the jobs went.
TEST_F(JobGroups, DeletedGroupsJobsGoToTheDefaultOfTheirKind) {
    const int64_t c1 = addJob(annMirror, "c1");
    const int64_t c2 = addJob(annMirror, "c2", 0, 1);  // soft-deleted jobs move too
    const int64_t n1 = addJob(annNight, "n1");
    // Deleting the CDP group sends c1 and c2 to the CDP default. n1, in another group, is left
    // alone.
    EXPECT_EQ(manager->delGroup(account, ann, annMirror), annCdpDefault);
    EXPECT_EQ(jobs(), (Rows{{s(c1), s(annCdpDefault)}, {s(c2), s(annCdpDefault)}, {s(n1), s(annNight)}}));
    EXPECT_EQ(kt::count("t_job_group", "f_job_group_id = " + s(annMirror)), "0");

    // A normal group's jobs go to the normal default.
    EXPECT_EQ(manager->delGroup(account, ann, annNight), annDefault);
    EXPECT_EQ(groupOf(n1), s(annDefault));
}

// Refusals and store failures both leave the groups and jobs exactly as they were.
TEST_F(JobGroups, RefusedOrFailedDeletionChangesNothing) {
    const int64_t n1 = addJob(annNight, "n1");
    const int64_t tape = addGroup(account, ann, "tapes", JOB_GROUP_TAPE);
    const int64_t t1 = addJob(tape, "t1");
    const Rows groupsBefore = groups();
    const Rows jobsBefore = jobs();
    // The default group itself cannot be deleted.
    kt::expectCatalogueError([&] { manager->delGroup(account, ann, annDefault); }, u"IDS_DEF_JOB_GROUP_DEL_ERROR");
    // A missing id, the wrong user, and the wrong account all report IDS_JOB_GROUP_NOT_EXITS.
    kt::expectCatalogueError([&] { manager->delGroup(account, ann, annNight + 1000); }, u"IDS_JOB_GROUP_NOT_EXITS");
    kt::expectCatalogueError([&] { manager->delGroup(account, bob, annNight); }, u"IDS_JOB_GROUP_NOT_EXITS");
    kt::expectCatalogueError([&] { manager->delGroup(other, ann, annNight); }, u"IDS_JOB_GROUP_NOT_EXITS");
    // Ann has no default tape group.
    kt::expectCatalogueError([&] { manager->delGroup(account, ann, tape); }, u"IDS_DEF_JOB_GROUP_NOT_EXISTS");
    {
        // In this block the group row cannot be deleted, and the failure is reported as
        // IDS_DEL_JOB_GROUP_ERROR.
        kt::FailingStatement failing("t_job_group", "DELETE", "OLD.f_job_group_id = " + s(annNight));
        kt::expectCatalogueError([&] { manager->delGroup(account, ann, annNight); }, u"IDS_DEL_JOB_GROUP_ERROR");
    }
    {
        // In this block n1 cannot be moved, and the failure is reported as
        // IDS_MOVE_JOB_TO_GROUP_ERROR.
        kt::FailingStatement failing("t_job", "UPDATE", "NEW.f_job_id = " + s(n1));
        kt::expectCatalogueError([&] { manager->delGroup(account, ann, annNight); }, u"IDS_MOVE_JOB_TO_GROUP_ERROR");
    }
    EXPECT_EQ(groups(), groupsBefore);
    EXPECT_EQ(jobs(), jobsBefore);
    // t1 stays in the tape group because that group's deletion was refused.
    EXPECT_EQ(groupOf(t1), s(tape));
}

// The lookup fills id, name and description. The two members placed beforehand are still there
// afterwards.
TEST_F(JobGroups, GroupInfo) {
    tqJobGroupTree tree;
    tree.members.resize(2);
    manager->getJobGroupInfo(annNight, tree);
    EXPECT_EQ(tree.id, annNight);
    EXPECT_EQ(tree.name.toUtf8(), "night");
    // The description comes from the fixture's addGroup helper.
    EXPECT_EQ(tree.description.toUtf8(), "night jobs");
    EXPECT_EQ(tree.members.size(), 2u);

    // A failed lookup writes nothing into the tree: its id stays 0 and its name stays "kept".
    tqJobGroupTree untouched;
    untouched.name = u"kept";
    kt::expectCatalogueError([&] { manager->getJobGroupInfo(annNight + 1000, untouched); },
                             u"IDS_SPECIAL_JOBGROUP_NOT_EXIST");
    EXPECT_EQ(untouched.id, 0);
    EXPECT_EQ(untouched.name.toUtf8(), "kept");
}

}  // namespace
