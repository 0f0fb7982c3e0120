// The rights operations on a small vocabulary of the test's own, shaped to
// show the faults: a node with both entries and a child, a top node reached
// only through its children, an object and a node that end up empty, and a
// function code defined after a code of another object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodebook/nodebook.h"
#include "nodebook_testing.h"

namespace {

using cpp::lang::String;
using nodebook_test::render;
using nodebook_test::texts;
using nodebook_test::utf8;

const char* const kSmallVocabulary =
    "node   TOP_A      -      Top A\n"
    "node   MID_A      TOP_A  Middle A\n"
    "node   LOW_A      MID_A  Low A\n"
    "node   TOP_B      -      Top B\n"
    "node   EMPTY_TOP  -      Nothing here\n"
    "object OBJ_SPARE  TOP_A  Spare object\n"
    "object OBJ_ONE    MID_A  Object one\n"
    "object OBJ_TWO    LOW_A  Object two\n"
    "object OBJ_THREE  TOP_B  Object three\n"
    "func ONE_VIEW     OBJ_ONE    admin,normal  admin,normal  One view\n"
    "func TWO_RUN      OBJ_TWO    admin,normal  admin         Two run\n"
    "func THREE_AUDIT  OBJ_THREE  audit,admin   audit         Three audit\n"
    "func ONE_EDIT     OBJ_ONE    admin,normal  admin         One edit\n"
    "func TWO_SYS      OBJ_TWO    system        system        Two system\n";

// Combined bits are not a role.
const auto kNoRole = static_cast<DEV_USER_TYPE>(DEV_USER_ADMIN | DEV_USER_NORMAL);

class Rights : public nodebook_test::VocabularyFileTest {
protected:
    Rights() { write(kSmallVocabulary); }
};

TEST_F(Rights, DefaultCodesFollowTheFileOrder) {
    const struct {
        DEV_USER_TYPE role;
        std::vector<std::string> codes;
    } cases[] = {
        {DEV_USER_SYSTEM, {"TWO_SYS"}},
        {DEV_USER_ADMIN, {"ONE_VIEW", "TWO_RUN", "ONE_EDIT"}},
        {DEV_USER_AUDIT, {"THREE_AUDIT"}},
        {DEV_USER_NORMAL, {"ONE_VIEW"}},
        {kNoRole, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8(tqGetFuncCodes(c.role)), c.codes) << c.role;
}

TEST_F(Rights, WholeTreeHoldsEveryCodeOfTheRoleAndNoEmptyPart) {
    const struct {
        DEV_USER_TYPE role;
        const char* tree;
    } cases[] = {
        {DEV_USER_ADMIN,
         "TOP_A \"Top A\"\n"
         "  MID_A \"Middle A\"\n"
         "    OBJ_ONE: ONE_VIEW ONE_EDIT\n"
         "    LOW_A \"Low A\"\n"
         "      OBJ_TWO: TWO_RUN\n"
         "TOP_B \"Top B\"\n"
         "  OBJ_THREE: THREE_AUDIT\n"},
        {DEV_USER_SYSTEM,
         "TOP_A \"Top A\"\n"
         "  MID_A \"Middle A\"\n"
         "    LOW_A \"Low A\"\n"
         "      OBJ_TWO: TWO_SYS\n"},
        {DEV_USER_AUDIT,
         "TOP_B \"Top B\"\n"
         "  OBJ_THREE: THREE_AUDIT\n"},
        {kNoRole, ""},
    };
    for (const auto& c : cases) {
        std::vector<tqNodeObject> nodes;
        tqGetNodeObjects(c.role, nodes);
        EXPECT_EQ(render(nodes), c.tree) << c.role;
    }
}

TEST_F(Rights, TreesAreAppendedToWhatTheVectorHolds) {
    std::vector<tqNodeObject> nodes(1);
    nodes[0].code = String(u"MINE");
    tqGetNodeObjects(DEV_USER_AUDIT, nodes);
    tqGetNodeObjects(DEV_USER_AUDIT, texts({"THREE_AUDIT"}), nodes);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].code, String(u"MINE"));
    EXPECT_EQ(nodes[1].code, String(u"TOP_B"));
    EXPECT_EQ(nodes[2].code, String(u"TOP_B"));
}

TEST_F(Rights, CheckFuncCodes) {
    const struct {
        DEV_USER_TYPE role;
        const char* codes;
        bool allowed;
    } cases[] = {
        {DEV_USER_ADMIN, "ONE_VIEW", true},
        {DEV_USER_NORMAL, "One_View", true},
        {DEV_USER_SYSTEM, "TWO_SYS", true},
        {DEV_USER_NORMAL, "TWO_SYS", false},  // another role's code
        {DEV_USER_ADMIN, "NO_SUCH", false},
        {DEV_USER_ADMIN, "ONE", false},       // a prefix of a code
        {DEV_USER_ADMIN, "OBJ_ONE", false},   // an object is not a right
        {DEV_USER_ADMIN, "TOP_A", false},     // nor is a node
        {DEV_USER_ADMIN, "", false},
        {DEV_USER_ADMIN, " ", false},
        {kNoRole, "ONE_VIEW", false},
        // Lists: every item must pass.
        {DEV_USER_ADMIN, "ONE_VIEW,TWO_RUN", true},
        {DEV_USER_ADMIN, " one_view ,\tTwo_Run ", true},
        {DEV_USER_ADMIN, "ONE_VIEW,NO_SUCH", false},
        {DEV_USER_NORMAL, "ONE_VIEW,TWO_SYS", false},
        {DEV_USER_ADMIN, "ONE_VIEW,", false},
        {DEV_USER_ADMIN, ",ONE_VIEW", false},
        {DEV_USER_ADMIN, "ONE_VIEW,,TWO_RUN", false},
        {DEV_USER_ADMIN, "ONE_VIEW;TWO_RUN", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tqCheckFuncCodes(c.role, String::fromUtf8(c.codes)), c.allowed)
            << c.role << " '" << c.codes << "'";
    }
}

TEST_F(Rights, TreeOfGivenCodes) {
    const struct {
        DEV_USER_TYPE role;
        std::vector<std::string> codes;
        const char* tree;
    } cases[] = {
        // Vocabulary spelling, each code once, in vocabulary order; another
        // role's code, an unknown code and an object code are left out.
        {DEV_USER_NORMAL,
         {"two_run", "ONE_EDIT", "one_edit", "one_view", "TWO_SYS", "NO_SUCH", "OBJ_TWO"},
         "TOP_A \"Top A\"\n"
         "  MID_A \"Middle A\"\n"
         "    OBJ_ONE: ONE_VIEW ONE_EDIT\n"
         "    LOW_A \"Low A\"\n"
         "      OBJ_TWO: TWO_RUN\n"},
        // A node without entries of its own stays for its child.
        {DEV_USER_ADMIN,
         {"Two_Run"},
         "TOP_A \"Top A\"\n"
         "  MID_A \"Middle A\"\n"
         "    LOW_A \"Low A\"\n"
         "      OBJ_TWO: TWO_RUN\n"},
        {DEV_USER_AUDIT, {"ONE_VIEW", "TWO_RUN"}, ""},
        {DEV_USER_ADMIN, {}, ""},
    };
    for (const auto& c : cases) {
        std::vector<tqNodeObject> nodes;
        tqGetNodeObjects(c.role, texts(c.codes), nodes);
        EXPECT_EQ(render(nodes), c.tree) << c.role;
    }
}

TEST_F(Rights, RemoveFuncCodesPrunesWhatIsLeftEmpty) {
    const struct {
        std::vector<std::string> remove;
        const char* tree;
    } cases[] = {
        {{}, nullptr},  // nullptr: the admin tree unchanged
        {{"NO_SUCH"}, nullptr},
        // MID_A loses its entry but keeps its child; TOP_B goes entirely.
        {{"one_view", "ONE_EDIT", "Three_Audit"},
         "TOP_A \"Top A\"\n"
         "  MID_A \"Middle A\"\n"
         "    LOW_A \"Low A\"\n"
         "      OBJ_TWO: TWO_RUN\n"},
        // LOW_A and TOP_B go; MID_A keeps its own entry.
        {{"TWO_RUN", "THREE_AUDIT", "ONE_EDIT"},
         "TOP_A \"Top A\"\n"
         "  MID_A \"Middle A\"\n"
         "    OBJ_ONE: ONE_VIEW\n"},
        {{"ONE_VIEW", "ONE_EDIT", "TWO_RUN", "THREE_AUDIT"}, ""},
    };
    std::vector<tqNodeObject> adminTree;
    tqGetNodeObjects(DEV_USER_ADMIN, adminTree);
    for (const auto& c : cases) {
        std::vector<tqNodeObject> nodes = adminTree;
        tqRemoveFuncCodes(texts(c.remove), nodes);
        EXPECT_EQ(render(nodes), c.tree != nullptr ? c.tree : render(adminTree))
            << ::testing::PrintToString(c.remove);
    }
}

TEST_F(Rights, RightsNotYetHeldByANewOrdinaryUser) {
    std::vector<tqNodeObject> nodes;
    tqGetNodeObjects(DEV_USER_NORMAL, nodes);
    tqRemoveFuncCodes(tqGetFuncCodes(DEV_USER_NORMAL), nodes);
    EXPECT_EQ(render(nodes),
              "TOP_A \"Top A\"\n"
              "  MID_A \"Middle A\"\n"
              "    OBJ_ONE: ONE_EDIT\n"
              "    LOW_A \"Low A\"\n"
              "      OBJ_TWO: TWO_RUN\n");
}

TEST_F(Rights, ObjectNames) {
    const struct {
        const char* code;
        const char* name;
    } cases[] = {
        {"ONE_VIEW", "One view"},
        {"one_view", "One view"},
        {"OBJ_TWO", "Object two"},
        {"top_b", "Top B"},
        {"no_such", "no_such"},  // unknown: the code as given
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tqGetObjectName(String::fromUtf8(c.code)).toUtf8(), c.name) << c.code;
}

}  // namespace
