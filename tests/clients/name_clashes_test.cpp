// Names of client groups and cluster bindings compared as the database
// compares them: a name that differs from a stored one only by a trailing
// blank, letter case or an accent is taken, and refused by every writer
// that checks it.
#include <gtest/gtest.h>

#include "bind_fixture.h"
#include "kelvo_test/name_clashes.h"

namespace {

using namespace clienttest;
using cpp::lang::String;

class ClientNameClashes : public BindTest {};

TEST_F(ClientNameClashes, EveryNameCheckRefusesANameTheDatabaseTakesForAStoredOne) {
    addGroupRow(alpha, kt::kStoredName);
    addBindRow(alpha, kt::kStoredName);
    kt::expectNameClashesRefused({
        {"addGroup (clients)", [&](const String& name) { manager->addGroup(alpha, name, u"", String::toString(a1), {}); },
         kt::refusedWith(u"IDS_GROUP_EXIST"), {"t_client_group", "t_client"}},
        {"addBind", [&](const String& name) { binds->addBind(alpha, 1, name, u"", String::toString(a1)); },
         kt::refusedWith(u"IDS_BIND_EXIST"), {"t_client_cluster_bind", "t_client"}},
    });
}

}  // namespace
