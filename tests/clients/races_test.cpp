// Two requests at once: registrations, names that must be new, and deletes
// racing the writes that name the row deleted must end as if run one after
// the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "accounts/user_manager.h"
#include "client_fixture.h"
#include "clients/client_bind_manager.h"
#include "core/library.h"
#include "jobs/job_manager.h"
#include "kelvo_test/races.h"

namespace {

using namespace clienttest;
using cpp::lang::String;

constexpr int kThreads = 8;
constexpr int kNameRounds = 10;
constexpr int kPairRounds = 20;

// The number of failures the running test has met so far.
int failures() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

String text(const std::string& utf8) { return String::fromUtf8(utf8); }
String idText(int64_t id) { return String::toString(id); }

class Races : public ClientTestWith<tqClientBindDBManager, tqUserDBManager> {
protected:
    void SetUp() override {
        ClientTestWith::SetUp();
        binds = the<tqClientBindDBManager>();
        def = tqCreateDefaultClientGroup(db, alpha);
    }
    void TearDown() override {
        tqJobDBManager::delInstance();  // delBind makes it
        ClientTestWith::TearDown();
    }

    // An agent of account alpha coming on line; gives the flag.
    bool online(const std::string& machineCode, const std::string& hostName) {
        bool isNew = false;
        manager->setClientOnline(1, 7, u"alpha", text(machineCode), text(hostName), u"10.0.0.1", u"1.0", isNew);
        return isNew;
    }
    static std::string deletedName(const std::string& name) {
        return String::format(tqLoadString(u"IDS_CLIENT_NAME_DELETED"), text(name)).toUtf8();
    }
    static std::string ofAccount(int64_t account) { return "f_account_id = " + s(account); }

    tqClientBindDBManager* binds = nullptr;
    int64_t def = 0;
};

// Each request of a round at once for one name: one creates its row, every
// other gets the operation's own answer for a name that is there.
struct SameNameCase {
    const char* what;
    // Runs before the round's requests (may be empty).
    std::function<void(int round)> setup;
    // One request of the round; true when it created the row.
    std::function<bool(int round)> request;
    // The number of rows holding the round's name, as text.
    std::function<std::string(int round)> rows;
    // The refusal of a name that is there; null for a registration, whose
    // losers find the row and update it.
    const char16_t* existsKey;
};

TEST_F(Races, OneNameAtOnceMakesOneRow) {
    std::vector<int64_t> accounts(kNameRounds);
    const auto nameOf = [](const char* prefix, int round) { return prefix + std::to_string(round); };
    const std::vector<SameNameCase> cases = {
        {"a machine coming on line",
         nullptr,
         [&](int round) { return online(nameOf("MC-", round), nameOf("host-", round)); },
         [&](int round) {
             return count("t_client", ofAccount(alpha) + " AND f_machine_code = '" + nameOf("MC-", round) +
                                          "' AND f_status = 1");
         },
         nullptr},
        {"a client group",
         nullptr,
         [&](int round) {
             manager->addGroup(alpha, text(nameOf("group-", round)), u"", u"", {});
             return true;
         },
         [&](int round) { return count("t_client_group", "f_group = '" + nameOf("group-", round) + "'"); },
         u"IDS_GROUP_EXIST"},
        {"an account's default client group",
         [&](int round) { accounts[round] = kt::addAccount(nameOf("account-", round)); },
         [&](int round) {
             tqCreateDefaultClientGroup(db, accounts[round]);
             return true;
         },
         [&](int round) { return count("t_client_group", ofAccount(accounts[round]) + " AND f_default = 1"); },
         u"IDS_GROUP_EXIST"},
        {"a cluster binding",
         nullptr,
         [&](int round) {
             binds->addBind(alpha, 1, text(nameOf("bind-", round)), u"", u"");
             return true;
         },
         [&](int round) { return count("t_client_cluster_bind", "f_bind_name = '" + nameOf("bind-", round) + "'"); },
         u"IDS_BIND_EXIST"},
    };
    for (const SameNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < kNameRounds; ++round) {
            const int before = failures();
            if (c.setup) c.setup(round);
            std::atomic<int> created{0};
            const auto ends = kt::raceTogether(kThreads, [&](int) {
                if (c.request(round)) ++created;
            });
            EXPECT_EQ(c.rows(round), "1") << kt::describe(ends);
            EXPECT_EQ(created.load(), 1) << kt::describe(ends);
            for (const kt::RaceEnd& end : ends) {
                EXPECT_FALSE(end.lockError) << kt::describe(ends);
                if (c.existsKey == nullptr) {
                    EXPECT_TRUE(end.answered) << kt::describe(ends);
                } else if (!end.answered) {
                    EXPECT_TRUE(end.refusedWith(c.existsKey)) << kt::describe(ends);
                }
            }
            // One failing round tells enough of a case.
            if (failures() != before) break;
        }
    }
}

// New machines of one account at once, each its own: every one is
// registered, none loses to a lock.
TEST_F(Races, DistinctMachinesOfOneAccountAtOnce) {
    constexpr int kMachines = 16;
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> created{0};
        const std::string prefix = "R" + std::to_string(round) + "-MC-";
        const auto ends = kt::raceTogether(kMachines, [&](int t) {
            if (online(prefix + std::to_string(t), "host")) ++created;
        });
        for (const kt::RaceEnd& end : ends) EXPECT_TRUE(end.answered) << kt::describe(ends);
        EXPECT_EQ(created.load(), kMachines);
        EXPECT_EQ(count("t_client", "f_machine_code LIKE '" + prefix + "%'"), s(kMachines));
    }
}

// A delete and a write that names the row deleted, at once: whichever goes
// first, no row names a deleted row, and each ends with its own answer.
struct DeleteAndWriteCase {
    const char* what;
    // Fresh rows for the round.
    std::function<void(int round)> setup;
    std::function<void()> remove;
    // The write; a loser to the delete is refused with `notFoundKey` (null:
    // the write always answers).
    std::function<void()> write;
    const char16_t* notFoundKey;
    // The invariants after both, given how the write ended.
    std::function<void(const kt::RaceEnd& write)> check;
};

TEST_F(Races, DeleteAndWriteAtOnce) {
    int64_t group = 0, other = 0, clientId = 0, bind = 0;
    std::string tag;
    bool isNew = false;
    const auto newGroup = [&](const std::string& name) { return addGroupRow(alpha, name + tag); };
    const auto newClient = [&](int64_t groupId) {
        clientId = kt::addClient(alpha, "MC-" + tag, "pc-" + tag);
        setColumn(clientId, "f_client_group_id", s(groupId));
    };
    // No client names a group that is gone, and the round's client ended in
    // the default group (moved there by the delete, or never moved).
    const auto inDefaultGroupOnly = [&](const kt::RaceEnd&) {
        EXPECT_EQ(count("t_client_group", "f_client_group_id = " + s(group)), "0");
        EXPECT_EQ(count("t_client", "f_client_group_id = " + s(group)), "0");
        EXPECT_EQ(column(clientId, "f_client_group_id"), s(def));
    };
    const std::vector<DeleteAndWriteCase> cases = {
        {"a group deleted while an edit of another group moves a client into it",
         [&](int) {
             group = newGroup("doomed-");
             other = newGroup("other-");
             newClient(def);
         },
         [&] { manager->delGroup(alpha, group); },
         [&] { manager->editGroup(alpha, other, text("other-" + tag), u"", u"", {{idText(group), idText(clientId)}}); },
         u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS", inDefaultGroupOnly},
        {"a group deleted while it is edited and given a client",
         [&](int) {
             group = newGroup("doomed-");
             newClient(def);
         },
         [&] { manager->delGroup(alpha, group); },
         [&] { manager->editGroup(alpha, group, text("renamed-" + tag), u"", idText(clientId), {}); },
         u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS", inDefaultGroupOnly},
        {"a group deleted while a new group's moves put a client into it",
         [&](int) {
             group = newGroup("doomed-");
             newClient(def);
         },
         [&] { manager->delGroup(alpha, group); },
         [&] { manager->addGroup(alpha, text("new-" + tag), u"", u"", {{idText(group), idText(clientId)}}); },
         u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS", inDefaultGroupOnly},
        {"a group deleted while its clients' settings change",
         [&](int) {
             group = newGroup("doomed-");
             newClient(group);
         },
         [&] { manager->delGroup(alpha, group); },
         [&] { manager->manageGroup(alpha, group, 5, 9); },
         u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS",
         [&](const kt::RaceEnd& write) {
             inDefaultGroupOnly(write);
             // Changed when the change went first, untouched when refused.
             EXPECT_EQ(column(clientId, "f_priority"), write.answered ? "5" : "0");
         }},
        {"a client deleted while its agent comes on line",
         [&](int) { newClient(def); },
         [&] { manager->delClient(alpha, clientId); },
         [&] { isNew = online("MC-" + tag, "host-" + tag); },
         nullptr,
         [&](const kt::RaceEnd&) {
             EXPECT_EQ(count("t_client", "f_machine_code = 'MC-" + tag + "'"), "1");
             // On line, then deleted; or deleted, then back as a new client.
             const kt::NamedRow deletedLast{{"f_deleted", "1"}, {"f_client_name", deletedName("pc-" + tag)}};
             const kt::NamedRow revived{{"f_deleted", "0"}, {"f_client_name", "host-" + tag}};
             EXPECT_PRED_FORMAT2(kt::sameColumns, client(clientId, {"f_deleted", "f_client_name"}),
                                 isNew ? revived : deletedLast);
         }},
        {"a client deleted while the console renames it",
         [&](int) { newClient(def); },
         [&] { manager->delClient(alpha, clientId); },
         [&] { manager->manageClient(alpha, clientId, 5, 9, text("renamed-" + tag)); },
         nullptr,
         [&](const kt::RaceEnd&) {
             // Renamed, then deleted under the new name; or deleted, then
             // renamed.
             const std::string name = column(clientId, "f_client_name");
             EXPECT_TRUE(name == deletedName("renamed-" + tag) || name == "renamed-" + tag) << name;
             EXPECT_EQ(column(clientId, "f_deleted"), "1");
         }},
        {"a cluster binding deleted while it is edited and given a client",
         [&](int) {
             bind = kt::insertRow("t_client_cluster_bind",
                                  {{"f_account_id", static_cast<long long>(alpha)},
                                   {"f_bind_name", "bind-" + tag},
                                   {"f_bind_type", 1}});
             newClient(def);
         },
         [&] { binds->delBind(alpha, bind); },
         [&] { binds->editBind(alpha, bind, text("bind-" + tag), u"", idText(clientId)); },
         u"IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS",
         [&](const kt::RaceEnd&) {
             EXPECT_EQ(count("t_client", "f_cluster_bind_id = " + s(bind)), "0");
             EXPECT_EQ(count("t_client_cluster_bind", "f_cluster_bind_id = " + s(bind)), "0");
         }},
    };
    int serial = 0;
    for (const DeleteAndWriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < kPairRounds; ++round) {
            tag = std::to_string(serial++);
            isNew = false;
            const int before = failures();
            c.setup(round);
            const auto ends = kt::raceTogether({c.remove, c.write});
            EXPECT_TRUE(ends[0].answered) << kt::describe(ends);
            const kt::RaceEnd& write = ends[1];
            if (!write.answered) {
                EXPECT_TRUE(c.notFoundKey != nullptr && write.refusedWith(c.notFoundKey)) << kt::describe(ends);
            }
            for (const kt::RaceEnd& end : ends) EXPECT_FALSE(end.lockError) << kt::describe(ends);
            c.check(write);
            // One failing round tells enough of a case.
            if (failures() != before) break;
        }
    }
}

// A crowd of requests at once, as when a console service comes back and
// every tenant's console sends its adds together: requests of other
// accounts are all answered; requests of one name in one account give one
// row, and every other request the name's own answer. Requests of distinct
// owners never meet on a lock, and those of one name queue on their
// owner's row: none loses a lock conflict.
TEST_F(Races, ACrowdMeetsOnlyOnOneName) {
    // An account per request, fresh each round, with its default group.
    std::vector<int64_t> owners;
    int serial = 0;
    const auto ownAccounts = [&](int) {
        owners.clear();
        for (int t = 0; t < kt::kCrowd; ++t) {
            owners.push_back(kt::addAccount("tenant-" + std::to_string(serial++)));
            addGroupRow(owners.back(), "default", 1);
        }
    };
    const auto ofOwners = [&](const std::string& more) { return kt::inList("f_account_id", owners) + " AND " + more; };
    const std::string crowd = std::to_string(kt::kCrowd);
    kt::runCrowd<std::string>({
        {"client groups, each in its own account", ownAccounts,
         [&](int, int t) { manager->addGroup(owners[t], u"servers", u"", u"", {}); }, nullptr,
         [&](int) { return count("t_client_group", ofOwners("f_group = 'servers'")); }, crowd, kt::Meeting::Apart},
        {"client groups, one name of one account", ownAccounts,
         [&](int, int) { manager->addGroup(owners[0], u"servers", u"", u"", {}); }, u"IDS_GROUP_EXIST",
         [&](int) { return count("t_client_group", ofOwners("f_group = 'servers'")); }, "1", kt::Meeting::Queued},
        {"cluster bindings, each in its own account", ownAccounts,
         [&](int, int t) { binds->addBind(owners[t], 1, u"pair", u"", u""); }, nullptr,
         [&](int) { return count("t_client_cluster_bind", ofOwners("f_bind_name = 'pair'")); }, crowd,
         kt::Meeting::Apart},
        {"cluster bindings, one name of one account", ownAccounts,
         [&](int, int) { binds->addBind(owners[0], 1, u"pair", u"", u""); }, u"IDS_BIND_EXIST",
         [&](int) { return count("t_client_cluster_bind", ofOwners("f_bind_name = 'pair'")); }, "1",
         kt::Meeting::Queued},
    });
}

// A console service's restart: agents drop off line and come back (or the
// console marks every client off line as it starts) while users grant
// themselves the account's clients, each listing them in its own order.
// A grant share-locks the clients it names, in key order; an agent's
// change, and each client of setAllOffline, locks its one row alone: no
// request holds a lock that another waits for while it waits for one of
// that other's, so every call is answered at the first run.
TEST_F(Races, GrantsWhileAgentsGoOffLineAndBack) {
    constexpr int kClients = 24;
    const auto machine = [](int c) { return "AGENT-" + std::to_string(c); };
    std::vector<int64_t> clients;
    for (int c = 0; c < kClients; ++c) {
        online(machine(c), "host-" + std::to_string(c));
        clients.push_back(std::stoll(kt::scalar("SELECT f_client_id FROM t_client WHERE f_machine_code = '" +
                                                machine(c) + "'")));
    }
    std::vector<int64_t> users;
    for (int t = 0; t < kt::kCrowd; ++t) users.push_back(kt::addUser(alpha, "granter-" + std::to_string(t)));
    const auto isAgent = [](int t) { return t % 4 == 3; };

    const kt::EachRunOnce once;
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "setAllOffline" : "setClientOffline");
        for (int round = 0; round < kt::kCrowdRounds; ++round) {
            const auto ends = kt::raceTogether(kt::kCrowd, [&](int t) {
                if (isAgent(t)) {
                    const int c = t / 4;
                    if (all) {
                        manager->setAllOffline();
                    } else {
                        manager->setClientOffline(text(machine(c)));
                    }
                    online(machine(c), "host-" + std::to_string(c));
                    return;
                }
                std::vector<int64_t> order = clients;
                std::shuffle(order.begin(), order.end(), std::minstd_rand(static_cast<unsigned>(round * 100 + t)));
                the<tqUserDBManager>()->editAuthenClients(alpha, false, users[t], text(kt::idList(order)));
            });
            EXPECT_EQ(kt::answeredOrRefused(ends, nullptr), kt::kCrowd) << kt::describe(ends);
            // Every granting user holds each client once; no agent's row
            // was stored twice; every agent is back on line (when only
            // agents took themselves off line).
            int granters = 0;
            for (int t = 0; t < kt::kCrowd; ++t) {
                if (isAgent(t)) {
                    if (!all) {
                        EXPECT_EQ(column(clients[t / 4], "f_status"), "1") << "agent " << t;
                    }
                    continue;
                }
                ++granters;
                EXPECT_EQ(count("t_user_client", "f_user_id = " + s(users[t]) + " AND f_bind = 1"),
                          std::to_string(kClients));
            }
            EXPECT_EQ(count("t_user_client", "TRUE"), std::to_string(granters * kClients));
            EXPECT_EQ(count("t_client", ofAccount(alpha)), std::to_string(kClients));
            if (failures() != 0) return;
        }
    }
}

}  // namespace
