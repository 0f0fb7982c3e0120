// The vocabulary the library ships with, through the public operations: each
// role's rights hang together, and the roles keep to their areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "nodebook/nodebook.h"
#include "nodebook/vocabulary.h"
#include "nodebook_testing.h"

namespace {

using cpp::lang::String;
using nodebook_test::render;

const DEV_USER_TYPE kRoles[] = {DEV_USER_SYSTEM, DEV_USER_ADMIN, DEV_USER_AUDIT, DEV_USER_NORMAL};

class ShippedVocabulary : public ::testing::Test {
protected:
    ShippedVocabulary() { nodebook::detail::forgetVocabulary(); }
    ~ShippedVocabulary() override { nodebook::detail::forgetVocabulary(); }

    nodebook_test::ScopedEnv env_{"KELVO_NODEBOOK_FILE", nullptr};
};

// Collects the codes of a tree, failing on an empty node or entry.
void collect(const std::vector<tqNodeObject>& nodes, std::vector<std::string>& codes) {
    for (const tqNodeObject& node : nodes) {
        EXPECT_FALSE(node.entries.empty() && node.children.empty()) << "empty node " << node.code.toUtf8();
        EXPECT_NE(tqGetObjectName(node.code), node.code) << "node without a name";
        for (const tqNodeEntry& entry : node.entries) {
            EXPECT_FALSE(entry.funcCodes.empty()) << "empty entry " << entry.objectCode.toUtf8();
            for (const String& code : entry.funcCodes) codes.push_back(code.toUtf8());
        }
        collect(node.children, codes);
    }
}

TEST_F(ShippedVocabulary, EachRoleHasAConsistentTreeAndDefaults) {
    const auto v = nodebook::detail::vocabulary();
    for (DEV_USER_TYPE role : kRoles) {
        SCOPED_TRACE(role);
        std::vector<tqNodeObject> tree;
        tqGetNodeObjects(role, tree);
        std::vector<std::string> treeCodes;
        collect(tree, treeCodes);

        // The tree holds exactly the codes the role may hold, each once.
        std::vector<std::string> allowed;
        for (const auto& func : v->funcs) {
            if (tqCheckFuncCodes(role, func.code)) allowed.push_back(func.code.toUtf8());
        }
        EXPECT_EQ(std::set<std::string>(treeCodes.begin(), treeCodes.end()),
                  std::set<std::string>(allowed.begin(), allowed.end()));
        EXPECT_EQ(treeCodes.size(), allowed.size());

        // A new user's rights are all rights the role may hold, and the codes
        // form of the tree rebuilt from them loses none of them.
        const std::vector<String> defaults = tqGetFuncCodes(role);
        ASSERT_FALSE(defaults.empty());
        String list;
        for (const String& code : defaults) {
            EXPECT_TRUE(tqCheckFuncCodes(role, code)) << code.toUtf8();
            EXPECT_NE(tqGetObjectName(code), code) << "code without a name";
            list += (list.isEmpty() ? String() : String(u",")) + code.toLowerCase();
        }
        EXPECT_TRUE(tqCheckFuncCodes(role, list));
        std::vector<tqNodeObject> held;
        tqGetNodeObjects(role, defaults, held);
        std::vector<std::string> heldCodes;
        collect(held, heldCodes);
        EXPECT_EQ(heldCodes.size(), defaults.size());
    }
}

TEST_F(ShippedVocabulary, RolesKeepToTheirAreas) {
    const int S = DEV_USER_SYSTEM, A = DEV_USER_ADMIN, U = DEV_USER_AUDIT, N = DEV_USER_NORMAL;
    const struct {
        const char* code;
        int mayHold;
        int given;
    } cases[] = {
        // Only the system user runs the server and its accounts.
        {"ACCOUNT_EDIT", S, S},
        {"MEDIA_SERVER_MANAGE", S, S},
        {"UPDATE_INSTALL", S, S},
        {"SYSTEM_SETTINGS", S, S},
        // Only an account's administrator hands out rights and clients.
        {"USER_RIGHTS", A, A},
        {"CLIENT_AUTHORIZE", A, A},
        // The auditor reads logs and reports and changes no data.
        {"LOG_VIEW", S | A | U | N, S | A | U},
        {"LOG_EXPORT", A | U, U},
        {"JOB_CREATE", A | N, A | N},
        // An ordinary user backs up and restores its own data; some rights
        // it may be granted later.
        {"JOB_RESTORE", A | N, A | N},
        {"JOB_DELETE", A | N, A},
        {"USER_PASSWORD", S | A | U | N, S | A | U | N},
    };
    for (const auto& c : cases) {
        for (DEV_USER_TYPE role : kRoles) {
            const String code = String::fromUtf8(c.code);
            std::vector<std::string> given = nodebook_test::utf8(tqGetFuncCodes(role));
            EXPECT_EQ(tqCheckFuncCodes(role, code), (c.mayHold & role) != 0) << c.code << " role " << role;
            EXPECT_EQ(std::find(given.begin(), given.end(), c.code) != given.end(), (c.given & role) != 0)
                << c.code << " role " << role;
        }
    }
}

TEST_F(ShippedVocabulary, ANewOrdinaryUserHasRightsLeftToGrant) {
    std::vector<tqNodeObject> notHeld;
    tqGetNodeObjects(DEV_USER_NORMAL, notHeld);
    tqRemoveFuncCodes(tqGetFuncCodes(DEV_USER_NORMAL), notHeld);
    std::vector<std::string> codes;
    collect(notHeld, codes);
    EXPECT_FALSE(codes.empty()) << render(notHeld);
    for (const String& code : tqGetFuncCodes(DEV_USER_NORMAL)) {
        EXPECT_EQ(std::find(codes.begin(), codes.end(), code.toUtf8()), codes.end()) << code.toUtf8();
    }
}

}  // namespace
