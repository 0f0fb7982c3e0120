// Two tenants in one database: every operation of the user, USB-key,
// account and settings managers that takes an account, called under
// account "alpha" with the ids and names of account "BETA", leaves BETA's
// rows as they were and answers with nothing of BETA.
//
// BETA's rows are told apart by their ids: they are made while the tables
// of accounts, users, groups, domains, clients and strategies hand out keys
// from kBetaFirst on, and whatever is made after them gets keys from
// kBetaEnd on. A row of any table that holds a number of that range is
// BETA's or points at BETA's (every other row of BETA names its account,
// user, client or strategy); each text of BETA holds "BETA".
#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "account_fixture.h"
#include "accounts/life_cycle.h"
#include "accounts/usb_key_manager.h"
#include "kelvo_test/library_db.h"
#include "kelvo_test/other_account_sweep.h"
#include "kelvo_test/outcomes.h"
#include "kelvo_test/table_rows.h"

namespace account_test {
namespace {

using Moves = std::vector<std::pair<String, String>>;

constexpr long long kBetaFirst = 900000;
constexpr long long kBetaEnd = 2000000;

// Whether a text holds anything of BETA: its marker, or a number of its id
// range (a run of digits read whole).
bool mentionsBeta(const std::string& text) {
    if (text.find("BETA") != std::string::npos) return true;
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end - i <= 9) {
            const long long value = std::stoll(text.substr(i, end - i));
            if (value >= kBetaFirst && value < kBetaEnd) return true;
        }
        i = end;
    }
    return false;
}

// The next keys of the tables whose ids the rows of an account carry, from
// `next` on.
void keysFrom(long long next) {
    for (const char* table : {"t_account", "t_user", "t_user_group", "t_domain", "t_client", "t_client_group",
                              "t_client_cluster_bind", "t_strategy_group", "t_strategy"}) {
        kt::exec(std::string("ALTER TABLE ") + table + " AUTO_INCREMENT = " + std::to_string(next));
    }
}

// The rows of every table that hold something of BETA, by table, sorted.
kt::TableRows betaRows() {
    return kt::rowsThat(kt::everyRow(), [](const std::vector<std::string>& row) {
        return std::any_of(row.begin(), row.end(), [](const std::string& value) {
            return !value.empty() && value.size() <= 9 &&
                   std::all_of(value.begin(), value.end(), [](char c) { return std::isdigit(c) != 0; }) &&
                   std::stoll(value) >= kBetaFirst && std::stoll(value) < kBetaEnd;
        });
    });
}

// The XML of records, as the host would write them.
template <class Record>
std::string xml(std::vector<Record> records) {
    cpp::xml::StringXmlTextWriter writer;
    writer.writeStartElement(u"answer");
    for (Record& record : records) record.serialize(&writer);
    writer.writeEndElement();
    return writer.getText().toUtf8();
}
template <class Record>
std::string xmlOne(Record record) {
    return xml(std::vector<Record>{record});
}

std::string text(const std::vector<String>& texts) {
    std::string out;
    for (const String& t : texts) out += t.toUtf8() + ";";
    return out;
}

std::string nodes(const std::vector<tqNodeObject>& tree) {
    std::string out;
    for (const tqNodeObject& node : tree) {
        out += node.code.toUtf8() + "{";
        for (const tqNodeEntry& entry : node.entries) out += entry.objectCode.toUtf8() + ":" + text(entry.funcCodes);
        out += nodes(node.children) + "}";
    }
    return out;
}

// What a case expects: an answer, the mapping layer's "no row" (the
// not-found answer of the lookups that pass it on), or a catalogue key.
const kt::Outcome answered = kt::answers();
const kt::Outcome noRow = kt::refusedNoRow();
kt::Outcome refused(const char16_t* key) { return kt::refusedWith(key); }

struct Case {
    const char* operation;
    std::function<std::string()> call;  // gives what came back, as text
    kt::Outcome outcome;
};

class Tenants : public AccountTestWith<tqUSBKeyMgrDBManager> {
protected:
    void SetUp() override {
        AccountTestWith::SetUp();
        keys = the<tqUSBKeyMgrDBManager>();
        console = kt::addConsoleSvr("north", "00-11-22-33-44-55");

        alpha = tenant("alpha");
        aNight = users->addGroup(alpha, u"night", u"", u"", Moves{});
        aDusk = users->addGroup(alpha, u"dusk", u"", u"", Moves{});
        ann = users->addUser(alpha, aDef, u"ann", u"", 5000, AUTHEN_TYPE_PASSWORD, u"");
        dan = users->addUser(alpha, aDef, u"dan", u"", 0, AUTHEN_TYPE_PASSWORD, u"corp");
        aPc = client(alpha, "alpha-1", "desk", clientGroup(alpha, "desks"), 0);
        link(ann, aPc);
        aNightly = kt::addStrategy(strategyGroup(alpha, "plans"), "nightly");
        grant(ann, aNightly);
        keys->addUsbKey(alpha, ann, key(u"SN-ann"));

        keysFrom(kBetaFirst);
        beta = tenant("BETA");
        bStaff = users->addGroup(beta, u"staff-BETA", u"", u"", Moves{});
        carol = users->addUser(beta, bStaff, u"carol-BETA", u"", 7000, AUTHEN_TYPE_PASSWORD, u"");
        // Users that moves into other accounts' groups left in alpha's.
        const int64_t eve = users->addUser(beta, bStaff, u"eve-BETA", u"", 0, AUTHEN_TYPE_PASSWORD, u"");
        const int64_t frank = users->addUser(beta, bStaff, u"frank-BETA", u"", 0, AUTHEN_TYPE_PASSWORD, u"");
        kt::exec("UPDATE t_user SET f_user_group_id = " + s(aNight) + " WHERE f_user_id = " + s(eve));
        kt::exec("UPDATE t_user SET f_user_group_id = " + s(aDusk) + " WHERE f_user_id = " + s(frank));
        dave = users->addUser(beta, bDef, u"dave-BETA", u"", 0, AUTHEN_TYPE_PASSWORD, u"corp-BETA");
        bCorp = users->getDomainId(beta, u"corp-BETA");
        const int64_t servers = clientGroup(beta, "servers-BETA");
        bPc = client(beta, "BETA-1", "pc-BETA", servers, 0);
        // A client of BETA bound to alpha's ann, as an older binding left it.
        client(beta, "BETA-2", "nas-BETA", servers, ann);
        link(carol, bPc);
        bNightly = kt::addStrategy(strategyGroup(beta, "plans-BETA"), "nightly-BETA");
        grant(carol, bNightly);
        kt::insertRow("t_func_code", {{"f_user_id", static_cast<long long>(carol)}, {"f_func_code", "CODE-BETA"}});
        users->editUserPwd(beta, carol, u"secret", u"carol@BETA.example");
        carolCode = users->login(u"BETA", u"carol-BETA", u"secret", u"", u"").loginCode;
        keys->addUsbKey(beta, carol, key(u"SN-BETA-carol"));
        settings->editSMTP(beta, u"smtp.BETA", 25, u"backup@BETA.example", u"mail-secret");
        settings->editWebUrl(beta, u"https://BETA.example");
        keysFrom(kBetaEnd);
    }
    void TearDown() override {
        // The next tests get their keys from 1 again.
        kt::clearTables();
        keysFrom(1);
        AccountTestWith::TearDown();
    }

    // An account on the console server with its default group, its built-in
    // users (all enabled, "admin" with a password), a speed window and a
    // forbidden period.
    int64_t tenant(const std::string& name) {
        const int64_t id = addAccountOn(name, console);
        const int64_t def = tqCreateDefaultUserGroup(db, id);
        (name == "alpha" ? aDef : bDef) = def;
        tqInitAdmin(db, id, 7, u"", u"", u"admin-pw", u"", u"", u"");
        tqNetTransfer transfer;
        transfer.timeSpeeds.resize(1);
        settings->editNetTransfer(id, transfer);
        tqForbidExec forbid;
        forbid.periods.resize(1);
        settings->editForbidExec(id, forbid);
        return id;
    }
    static int64_t clientGroup(int64_t accountId, const std::string& name) {
        return kt::insertRow("t_client_group",
                             {{"f_account_id", static_cast<long long>(accountId)}, {"f_group", name}});
    }
    static int64_t strategyGroup(int64_t accountId, const std::string& name) {
        return kt::insertRow("t_strategy_group",
                             {{"f_account_id", static_cast<long long>(accountId)}, {"f_strategy_group", name}});
    }
    static int64_t client(int64_t accountId, const std::string& code, const std::string& name, int64_t group,
                          int64_t boundUser) {
        return kt::insertRow("t_client", {{"f_account_id", static_cast<long long>(accountId)},
                                          {"f_machine_code", "MC-" + code},
                                          {"f_host_name", "h-" + name},
                                          {"f_client_name", name},
                                          {"f_client_group_id", static_cast<long long>(group)},
                                          {"f_user_bind_id", static_cast<long long>(boundUser)},
                                          {"f_status", 1}});
    }
    static void link(int64_t user, int64_t clientId) {
        kt::insertRow("t_user_client", {{"f_user_id", static_cast<long long>(user)},
                                        {"f_client_id", static_cast<long long>(clientId)},
                                        {"f_bind", 1}});
    }
    static void grant(int64_t user, int64_t strategy) {
        kt::insertRow("t_user_strategy", {{"f_user_id", static_cast<long long>(user)},
                                          {"f_strategy_id", static_cast<long long>(strategy)}});
    }
    static tqUsbKeyInfo key(const char16_t* sn) {
        tqUsbKeyInfo k;
        k.sn = sn;
        k.provider = u"acme";
        k.pin = u"1234";
        return k;
    }
    static String id(int64_t value) { return String::toString(value); }

    // Each case: refused or answered as expected, nothing of BETA in the
    // answer, every row of BETA as it was.
    static void sweep(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.operation);
            const kt::TableRows before = betaRows();
            std::string answer;
            kt::expectOutcome(c.outcome, [&] { answer = c.call(); });
            EXPECT_FALSE(mentionsBeta(answer)) << answer;
            EXPECT_EQ(kt::rowDifferences(before, betaRows()), "");
        }
    }

    tqUSBKeyMgrDBManager* keys = nullptr;
    int64_t console = 0;
    int64_t alpha = 0, aDef = 0, aNight = 0, aDusk = 0, ann = 0, dan = 0, aPc = 0, aNightly = 0;
    int64_t beta = 0, bDef = 0, bStaff = 0, carol = 0, dave = 0, bCorp = 0, bPc = 0, bNightly = 0;
    String carolCode;
};

TEST_F(Tenants, TheFixtureTellsBetaApart) {
    // Guards the sweeps below: BETA has rows in the tables they look at, and
    // alpha's rows hold nothing of BETA's range.
    const kt::TableRows rows = betaRows();
    for (const char* table :
         {"t_account", "t_user", "t_user_group", "t_domain", "t_func_code", "t_mail_notify", "t_usb_key",
          "t_user_client", "t_user_strategy", "t_client", "t_strategy", "t_speed", "t_forbid_exec_period"}) {
        EXPECT_TRUE(rows.count(table)) << table;
    }
    EXPECT_EQ(rows.at("t_account").size(), 1u);
    EXPECT_TRUE(mentionsBeta(s(carol)));
    EXPECT_FALSE(mentionsBeta(s(ann) + " " + s(aPc) + " " + s(alpha)));
}

TEST_F(Tenants, UserManagerKeepsToTheAccount) {
    tqUserDBManager& m = *users;
    const String adminCode = tqGetFuncCodes(DEV_USER_ADMIN).front();
    const int64_t bAdmin = tqGetUserId(db, beta, u"admin");
    int64_t position = 0;
    std::vector<tqUserGroupInfo> groups;
    std::vector<tqGroupInfo> trees;
    const auto page = [&](int64_t total) {
        const std::string out = std::to_string(total) + xml(groups);
        groups.clear();
        position = 0;
        return out;
    };
    const auto tree = [&](int64_t result) {
        const std::string out = std::to_string(result) + xml(trees);
        trees.clear();
        return out;
    };
    tqMailNotifyInfo off;
    off.bakSuccess = false;
    off.bakError = false;

    const std::vector<Case> cases = {
        // Users.
        {"addUser into BETA's group",
         [&] { return s(m.addUser(alpha, bStaff, u"gus", u"", 0, AUTHEN_TYPE_PASSWORD, u"")); },
         refused(u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS")},
        {"editUser into BETA's group",
         [&] { return m.editUser(alpha, bStaff, ann, u"ann", u"", 0, AUTHEN_TYPE_PASSWORD, u""), std::string(); },
         refused(u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS")},
        {"editUser of carol",
         [&] { return m.editUser(alpha, aDef, carol, u"carol", u"", 0, AUTHEN_TYPE_PASSWORD, u""), std::string(); },
         refused(u"IDS_EDIT_USER_ERROR")},
        {"editUserPwd", [&] { return m.editUserPwd(alpha, carol, u"x", u"x@y"), std::string(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"editEmail", [&] { return m.editEmail(alpha, carol, u"x@y"), std::string(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"changeUser of carol", [&] { return m.changeUser(alpha, carol, false), std::string(); }, noRow},
        {"changeUser of BETA's admin", [&] { return m.changeUser(alpha, bAdmin, false), std::string(); }, noRow},
        {"setVerifyCode", [&] { return m.setVerifyCode(alpha, carol, u"v"), std::string(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"editAuthType", [&] { return m.editAuthType(alpha, carol, 3), std::string(); }, noRow},
        {"initAdmin", [&] { return m.initAdmin(alpha, 0, 7), std::string(); }, refused(u"IDS_USER_NAME_IS_EXISTS")},
        {"getUserId", [&] { return s(m.getUserId(alpha, u"carol-BETA")); }, refused(u"IDS_GET_USER_ID_ERROR")},
        {"existUser", [&] { return s(m.existUser(alpha, u"carol-BETA")); }, answered},
        {"getAuthenType", [&] { return s(m.getAuthenType(alpha, carol)); }, noRow},
        {"getUserName", [&] { return m.getUserName(alpha, carol).toUtf8(); }, noRow},
        {"getUserEmail", [&] { return m.getUserEmail(alpha, carol).toUtf8(); }, noRow},
        {"getBackupPassword", [&] { return m.getBackupPassword(alpha, carol).toUtf8(); }, noRow},
        {"getUserLoginCode", [&] { return m.getUserLoginCode(alpha, carol).toUtf8(); }, noRow},
        {"getUserHomeInfo", [&] { return xmlOne(m.getUserHomeInfo(alpha, carol)); }, noRow},
        {"getUserType", [&] { return s(m.getUserType(alpha, carol)); }, noRow},
        {"delUser", [&] { return m.delUser(alpha, carol).toUtf8(); }, refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        // User groups.
        {"getDefGroupId", [&] { return s(m.getDefGroupId(alpha)); }, answered},
        {"createDefGroup", [&] { return s(m.createDefGroup(alpha)); }, refused(u"IDS_DEFAULT_USER_GROUP_EXISTS")},
        {"addGroup listing carol", [&] { return s(m.addGroup(alpha, u"noon", u"", id(carol), Moves{})); }, answered},
        {"addGroup moving carol",
         [&] {
             return s(m.addGroup(alpha, u"dawn", u"", u"", Moves{{id(aNight), id(carol)}}));
         },
         answered},
        {"addGroup moving into BETA's group",
         [&] {
             return s(m.addGroup(alpha, u"eve", u"", u"", Moves{{id(bStaff), id(ann)}}));
         },
         refused(u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS")},
        {"editGroup of BETA's group", [&] { return m.editGroup(alpha, bStaff, u"x", u"", u"", Moves{}).toUtf8(); },
         refused(u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS")},
        {"editGroup moving into BETA's group",
         [&] {
             return m.editGroup(alpha, aNight, u"night", u"", u"", Moves{{id(bStaff), id(ann)}}).toUtf8();
         },
         refused(u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS")},
        {"editGroup listing carol",
         [&] { return m.editGroup(alpha, aNight, u"night", u"", id(carol), Moves{}).toUtf8(); }, answered},
        {"changeUserGroup of BETA's group", [&] { return m.changeUserGroup(alpha, bStaff, false), std::string(); },
         refused(u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS")},
        {"changeUserGroup with BETA's eve in it",
         [&] { return m.changeUserGroup(alpha, aNight, false), std::string(); }, answered},
        {"delGroup of BETA's group",
         [&] {
             String name;
             return s(m.delGroup(alpha, bStaff, true, name));
         },
         refused(u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS")},
        {"getGroupById", [&] { return m.getGroupById(alpha, bStaff).toUtf8(); }, noRow},
        // Domains.
        {"getDomainId", [&] { return s(m.getDomainId(alpha, u"corp-BETA")); }, refused(u"IDS_DOMAIN_NOT_EXISTS")},
        {"getDomain", [&] { return m.getDomain(alpha, bCorp).toUtf8(); }, refused(u"IDS_DOMAIN_NOT_EXISTS")},
        {"getDomainById", [&] { return m.getDomainById(alpha, bCorp).toUtf8(); }, noRow},
        {"delDomainUser", [&] { return m.delDomainUser(alpha, dave, u"corp-BETA"), std::string(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"getDomainUsers",
         [&] {
             std::vector<tqDomainInfo> d;
             m.getDomainUsers(alpha, d);
             return xml(d);
         },
         answered},
        {"getDomainUsersEx",
         [&] {
             std::vector<tqDomainInfo> d;
             m.getDomainUsersEx(alpha, d);
             return xml(d);
         },
         answered},
        // Log-in.
        {"login as carol", [&] { return m.login(u"alpha", u"carol-BETA", u"secret", u"", u"").loginCode.toUtf8(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"checkPassword by ids", [&] { return m.checkPassword(alpha, carol, u"secret"), std::string(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"checkPassword by names", [&] { return m.checkPassword(u"alpha", u"carol-BETA", u"secret"), std::string(); },
         refused(u"IDS_GET_USER_ID_ERROR")},
        // Rights.
        {"getFuncCodes",
         [&] {
             std::vector<String> codes;
             m.getFuncCodes(alpha, carol, codes);
             return text(codes);
         },
         answered},
        {"checkPermission with carol's log-in",
         [&] { return m.checkPermission(alpha, carol, carolCode, adminCode), std::string(); },
         refused(u"IDS_USER_LOGIN_CODE_ERROR")},
        {"checkPermission of alpha's admin", [&] { return m.checkPermission(u"alpha", adminCode), std::string(); },
         answered},
        {"editAuthenPowers", [&] { return m.editAuthenPowers(alpha, false, carol, u"").toUtf8(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"getUserPowers",
         [&] {
             std::vector<tqNodeObject> t;
             m.getUserPowers(alpha, carol, t);
             return nodes(t);
         },
         noRow},
        {"getUnauthenPowers", [&] { return tree(m.getUnauthenPowers(alpha, false, carol, 0, trees)); }, noRow},
        {"getAuthenPowers", [&] { return tree(m.getAuthenPowers(alpha, carol, 0, trees)); }, noRow},
        // User lists.
        {"getUserList", [&] { return page(m.getUserList(alpha, carol, position, groups)); }, answered},
        {"getUserListForLog", [&] { return page(m.getUserListForLog(alpha, carol, position, groups)); }, answered},
        {"getAuditUserList", [&] { return page(m.getAuditUserList(alpha, position, groups)); }, answered},
        {"getUserListForShare", [&] { return page(m.getUserListForShare(alpha, carol, position, groups, true)); },
         answered},
        {"getUserListForSearch",
         [&] {
             std::vector<tqUserInfo> u;
             const int64_t t = m.getUserListForSearch(alpha, position, u);
             position = 0;
             return s(t) + xml(u);
         },
         answered},
        {"getUserList of ids",
         [&] {
             m.getUserList(alpha, {carol, ann}, groups);
             return page(0);
         },
         answered},
        // Authorised clients and strategies.
        {"editAuthenClients of carol", [&] { return m.editAuthenClients(alpha, false, carol, id(aPc)).toUtf8(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"editAuthenClients with BETA's client",
         [&] { return m.editAuthenClients(alpha, false, ann, id(bPc)).toUtf8(); },
         refused(u"IDS_GET_CLIENT_INFO_ERROR")},
        {"editAuthenClients of BETA's group",
         [&] { return m.editAuthenClients(alpha, true, bStaff, id(aPc)).toUtf8(); }, answered},
        {"editAuthenTatics of carol", [&] { return m.editAuthenTatics(alpha, false, carol, id(aNightly)).toUtf8(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"editAuthenTatics with BETA's strategy",
         [&] { return m.editAuthenTatics(alpha, false, ann, id(bNightly)).toUtf8(); },
         refused(u"IDS_INSERT_USER_STRATEGY_ERROR")},
        {"editAuthenTatics of BETA's group",
         [&] { return m.editAuthenTatics(alpha, true, bStaff, id(aNightly)).toUtf8(); }, answered},
        {"getAuthenTactics", [&] { return tree(m.getAuthenTactics(alpha, carol, 0, trees)); }, answered},
        {"getUnauthenTactics", [&] { return tree(m.getUnauthenTactics(alpha, false, carol, 0, trees)); }, answered},
        {"getAuthenClients", [&] { return tree(m.getAuthenClients(alpha, carol, 0, trees)); }, answered},
        {"getUnauthenClients", [&] { return tree(m.getUnauthenClients(alpha, false, carol, 0, trees)); }, answered},
        {"getAuthenClientsForHome",
         [&] {
             std::vector<tqAuthenClientGroup> g;
             const int64_t r = m.getAuthenClientsForHome(alpha, carol, 0, g);
             return s(r) + xml(g);
         },
         answered},
        {"getAllClientsForUser",
         [&] {
             std::vector<tqMemberInfo> c;
             m.getAllClientsForUser(alpha, carol, c);
             return xml(c);
         },
         noRow},
        {"getAllClientsOnlineForUser",
         [&] {
             std::vector<tqMemberInfo> c;
             m.getAllClientsOnlineForUser(alpha, carol, c);
             return xml(c);
         },
         noRow},
        {"getAllClientsForUser (list) as a role",
         [&] { return getAllClientsForUser(db, DEV_USER_ADMIN, alpha, carol).toUtf8(); }, answered},
        {"getAllClientsForAllUser (list) as an ordinary user",
         [&] { return getAllClientsForAllUser(db, DEV_USER_NORMAL, alpha, carol).toUtf8(); }, answered},
        {"getBackupClients",
         [&] {
             std::vector<tqSourceClientGroup> g;
             m.getBackupClients(alpha, carol, u"", 0, g);
             return xml(g);
         },
         noRow},
        // User space.
        {"getUserSpace",
         [&] {
             int64_t used = 0, space = 0;
             m.getUserSpace(alpha, carol, used, space);
             return s(used) + "/" + s(space);
         },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"updateUserSpace of carol", [&] { return m.updateUserSpace(alpha, carol, u"", 5), std::string(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"updateUserSpace on BETA's client",
         [&] { return m.updateUserSpace(alpha, ann, u"MC-BETA-1", 5), std::string(); },
         refused(u"IDS_FIND_CLIENT_ERROR")},
        {"getUserInfo",
         [&] {
             tqUserInfo info;
             m.getUserInfo(alpha, carol, info);
             return xmlOne(info);
         },
         noRow},
        // Mail notification.
        {"getMailNotify", [&] { return xmlOne(m.getMailNotify(alpha, carol)); },
         refused(u"IDS_GET_USER_MAIL_NOTIFY_ERROR")},
        {"editMailNotify", [&] { return m.editMailNotify(alpha, carol, off), std::string(); },
         refused(u"IDS_EDIT_USER_MAIL_NOTIFY_ERROR")},
        // Last, as they change alpha for good: its own rows under BETA's
        // names, its groups that BETA's users still point at deleted, and
        // its clients' bindings to ann cleared.
        {"editAuthenClients clearing ann's", [&] { return m.editAuthenClients(alpha, false, ann, u"").toUtf8(); },
         answered},
        {"addUser named as carol",
         [&] { return s(m.addUser(alpha, aDef, u"carol-BETA", u"", 0, AUTHEN_TYPE_PASSWORD, u"")); }, answered},
        {"addGroup named as BETA's", [&] { return s(m.addGroup(alpha, u"staff-BETA", u"", u"", Moves{})); }, answered},
        {"createGroup named as BETA's", [&] { return s(m.createGroup(alpha, u"staff-BETA", u"")); }, answered},
        {"createDomain named as BETA's", [&] { return s(m.createDomain(alpha, u"corp-BETA")); }, answered},
        {"delGroup with BETA's eve in it",
         [&] {
             String name;
             return s(m.delGroup(alpha, aNight, true, name));
         },
         answered},
        {"delGroup with BETA's frank in it",
         [&] {
             String name;
             return s(m.delGroup(alpha, aDusk, false, name));
         },
         answered},
    };
    sweep(cases);
}

// The by-id operations that join a user and a client, without an account:
// a pair across the accounts, or an absent id, is refused with the key of
// the row it lacks and writes nothing, and a bound row across the accounts
// (as bindings made before the check left them) grants nothing. Every row
// of every table stays as it was.
TEST_F(Tenants, AUserAndAClientByIdJoinWithinOneAccountOnly) {
    const int64_t aAdmin = tqGetUserId(db, alpha, u"admin");
    link(ann, bPc);
    link(aAdmin, bPc);
    link(carol, aPc);
    const kt::Outcome noUser = kt::refusedWith(u"IDS_ACCOUNT_USER_NOT_EXITS");
    const kt::Outcome noClient = kt::refusedWith(u"IDS_FIND_CLIENT_ERROR");
    // An answer that grants a pair across the accounts is the fault.
    const std::string granted = "granted";
    std::deque<std::string> names;  // the cases' names, kept where they are
    std::vector<kt::OtherAccountCase> cases;
    const auto addBind = [&](int64_t userId, int64_t clientId, const kt::Outcome& outcome) {
        names.push_back("addBind (" + s(userId) + ", " + s(clientId) + ")");
        cases.push_back({names.back().c_str(), outcome, [this, userId, clientId] {
                             users->addBind(userId, clientId);
                             return kt::Marks{};
                         }});
    };
    const auto authed = [&](int64_t userId, int64_t clientId, const kt::Outcome& outcome) {
        names.push_back("isClientAuthedForUser (" + s(userId) + ", " + s(clientId) + ")");
        cases.push_back({names.back().c_str(), outcome, [this, userId, clientId, granted] {
                             return users->isClientAuthedForUser(userId, clientId) ? kt::Marks{granted}
                                                                                   : kt::Marks{};
                         }});
    };
    addBind(ann, bPc, noClient);
    addBind(carol, aPc, noClient);
    authed(ann, bPc, kt::answers());
    authed(aAdmin, bPc, kt::answers());
    authed(carol, aPc, kt::answers());
    for (const int64_t absent : {int64_t{999999}, int64_t{0}, int64_t{-1}}) {
        addBind(absent, aPc, noUser);
        addBind(ann, absent, noClient);
        authed(absent, aPc, noRow);
        authed(ann, absent, kt::answers());
        authed(aAdmin, absent, noClient);
    }
    kt::expectOtherAccountUntouched(cases, {granted});

    // Within the account the pair is joined and grants.
    EXPECT_FALSE(users->isClientAuthedForUser(dan, aPc));
    users->addBind(dan, aPc);
    EXPECT_TRUE(users->isClientAuthedForUser(dan, aPc));
    EXPECT_TRUE(users->isClientAuthedForUser(ann, aPc));
    EXPECT_PRED_FORMAT2(kt::sameColumns, kt::namedRow("t_user_client", {"f_bind", "f_rights"}, "f_user_id = " + s(dan)),
                        (kt::NamedRow{{"f_bind", "1"}, {"f_rights", "3"}}));
}

TEST_F(Tenants, UsbKeyManagerKeepsToTheAccount) {
    String accountName, userName, code;
    const std::vector<Case> cases = {
        {"addUsbKey for carol", [&] { return keys->addUsbKey(alpha, carol, key(u"SN-x")), std::string(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"addUsbKey of carol's serial",
         [&] { return keys->addUsbKey(alpha, ann, key(u"SN-BETA-carol")), std::string(); },
         refused(u"IDS_BIND_KEY_ERROR")},
        {"addUsbKey of ann's serial to dan", [&] { return keys->addUsbKey(alpha, dan, key(u"SN-ann")), std::string(); },
         answered},
        {"getUsbKeyPin", [&] { return keys->getUsbKeyPin(alpha, carol, u"").toUtf8(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"getUsbKeyLogin",
         [&] {
             keys->getUsbKeyLogin(alpha, carol, accountName, userName, code);
             return accountName.toUtf8() + userName.toUtf8();
         },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
        {"clearUsbKey", [&] { return keys->clearUsbKey(alpha, carol), std::string(); },
         refused(u"IDS_ACCOUNT_USER_NOT_EXITS")},
    };
    sweep(cases);
    // Within the account a serial still moves from user to user.
    EXPECT_EQ(kt::query("SELECT f_user_id FROM t_usb_key WHERE f_sn = 'SN-ann'"), (Rows{{s(dan)}}));
}

TEST_F(Tenants, AccountManagerKeepsToTheAccount) {
    tqAccountMgrDBManager& m = *accounts;
    const std::vector<Case> cases = {
        {"getAccountNameById", [&] { return m.getAccountNameById(alpha).toUtf8(); }, answered},
        {"getWebUrl", [&] { return m.getWebUrl(alpha).toUtf8(); }, answered},
        {"getServiceTime", [&] { return s(m.getServiceTime(alpha)); }, answered},
        {"getServiceSize", [&] { return s(m.getServiceSize(alpha)); }, answered},
        {"getCreateTime", [&] { return s(m.getCreateTime(alpha)); }, answered},
        {"updateService", [&] { return m.updateService(alpha, 4000, 0), std::string(); }, answered},
        {"updateAccountSpace", [&] { return m.updateAccountSpace(alpha, 10), std::string(); }, answered},
        {"updateAccountTotalSpace", [&] { return m.updateAccountTotalSpace(alpha, 10), std::string(); }, answered},
        {"updateAccountSpaceByMedias", [&] { return m.updateAccountSpaceByMedias(alpha, 300, 20), std::string(); },
         answered},
        {"getAccountInfo", [&] { return xmlOne(m.getAccountInfo(alpha)); }, answered},
        {"getAccounts of the account",
         [&] {
             std::vector<tqMemberInfo> a;
             m.getAccounts(alpha, a);
             return xml(a);
         },
         answered},
        // Account names are one name space: the refusal is all it tells.
        {"editAccount to BETA's name", [&] { return m.editAccount(alpha, u"BETA", console).toUtf8(); },
         refused(u"IDS_ADD_ACCOUNT_HAS_EXISTS")},
        {"editAccount", [&] { return m.editAccount(alpha, u"alpha", console).toUtf8(); }, answered},
        {"delAccount", [&] { return m.delAccount(alpha).toUtf8(); }, answered},
    };
    sweep(cases);
}

TEST_F(Tenants, SettingsKeepToTheAccount) {
    tqSystemSetDBManager& m = *settings;
    String smtp, sender, password, ip;
    int32_t port = 0;
    int64_t size = 0, saveTime = 0;
    tqNetTransfer transfer;
    transfer.timeSpeeds.resize(2);
    tqForbidExec forbid;
    forbid.periods.resize(2);
    const std::vector<Case> cases = {
        {"getWebUrl", [&] { return m.getWebUrl(alpha).toUtf8(); }, answered},
        {"editWebUrl", [&] { return m.editWebUrl(alpha, u"https://alpha.example"), std::string(); }, answered},
        {"getSMTP",
         [&] {
             m.getSMTP(alpha, smtp, port, sender, password);
             return smtp.toUtf8() + sender.toUtf8();
         },
         answered},
        {"editSMTP", [&] { return m.editSMTP(alpha, u"smtp.alpha", 25, u"a@alpha", u"pw"), std::string(); }, answered},
        {"getBakSplit", [&] { return s(m.getBakSplit(alpha)); }, answered},
        {"editBakSplit", [&] { return m.editBakSplit(alpha, 64), std::string(); }, answered},
        {"getExecQueueNum", [&] { return s(m.getExecQueueNum(alpha)); }, answered},
        {"editExecQueueNum", [&] { return m.editExecQueueNum(alpha, 3), std::string(); }, answered},
        {"getDownloadSet",
         [&] {
             m.getDownloadSet(alpha, size, saveTime);
             return s(size) + "/" + s(saveTime);
         },
         answered},
        {"editDownloadSet", [&] { return m.editDownloadSet(alpha, 10, 7), std::string(); }, answered},
        {"setUninstallPwd", [&] { return m.setUninstallPwd(alpha, 1, u"uninstall"), std::string(); }, answered},
        {"getNeedUninstallPwd", [&] { return s(m.getNeedUninstallPwd(alpha)); }, answered},
        {"getUninstallPwd", [&] { return m.getUninstallPwd(alpha).toUtf8(); }, answered},
        {"editNetTransfer", [&] { return m.editNetTransfer(alpha, transfer), std::string(); }, answered},
        {"getNetTransfer",
         [&] {
             tqNetTransfer t;
             m.getNetTransfer(alpha, t);
             return xmlOne(t);
         },
         answered},
        {"editForbidExec", [&] { return m.editForbidExec(alpha, forbid), std::string(); }, answered},
        {"getForbidExec",
         [&] {
             tqForbidExec f;
             m.getForbidExec(alpha, f);
             return xmlOne(f);
         },
         answered},
        {"getIPAndPort",
         [&] {
             m.getIPAndPort(alpha, ip, port);
             return ip.toUtf8() + ":" + s(port);
         },
         answered},
        // The console server is shared: its address changes for BETA too,
        // as documented, but it is no row of BETA's.
        {"editIpAndPort", [&] { return m.editIpAndPort(alpha, u"127.0.0.2", 9001), std::string(); }, answered},
    };
    sweep(cases);
}

TEST_F(Tenants, AUserLeftInAnotherAccountsGroupGetsNoGroupOfIt) {
    // A user of alpha that an older edit put into BETA's group: the list by
    // ids does not read BETA's group for it.
    kt::exec("UPDATE t_user SET f_user_group_id = " + s(bStaff) + " WHERE f_user_id = " + s(ann));
    std::vector<tqUserGroupInfo> groups;
    expectMappingError([&] { users->getUserList(alpha, {ann}, groups); });
    EXPECT_TRUE(groups.empty());
}

// Writes that store the id of another row, given an id that names no row:
// keys are handed out in order, so the next row some account adds would
// take the id and be joined to what the write stored. Such an id is refused
// as another account's row is, with the same key and nothing written; the
// account's own rows, and the values that mean "none", are stored.
class UnusedIds : public Tenants {
protected:
    void SetUp() override {
        Tenants::SetUp();
        unused = kt::keyGeneratedFrom(3000000);
    }
    void TearDown() override {
        // t_console_svr is not among the tables the fixture's keys restart.
        kt::clearTables();
        nextKeyIs("t_console_svr", 1);
        Tenants::TearDown();
    }

    // A write that stores `id` in a row.
    struct IdWrite {
        const char* write;
        std::function<void(int64_t id)> call;
    };

    // Each write with `id` ends as `outcome` says; a refused one leaves every
    // row of every table as it was.
    static void expectEach(const std::vector<IdWrite>& writes, int64_t id, const kt::Outcome& outcome) {
        for (const IdWrite& w : writes) {
            SCOPED_TRACE(std::string(w.write) + " with " + s(id));
            const kt::TableRows before = kt::everyRow();
            kt::expectOutcome(outcome, [&] { w.call(id); });
            if (outcome) {
                EXPECT_EQ(kt::rowDifferences(before, kt::everyRow()), "");
            }
        }
    }
    // The next key `table` hands out is `id`, as it will be once the keys
    // below it are taken.
    static void nextKeyIs(const char* table, long long id) {
        kt::exec(std::string("ALTER TABLE ") + table + " AUTO_INCREMENT = " + std::to_string(id));
    }

    // Above every key handed out, so no row has it yet, and a key the
    // server hands out (nextKeyIs makes it the next one).
    long long unused = 0;
    int names = 0;
    String newName(const char* base) { return String::fromUtf8(base + std::to_string(++names)); }
};

TEST_F(UnusedIds, AUserGoesOnlyIntoAGroupOfItsAccount) {
    const std::vector<IdWrite> writes = {
        {"addUser", [&](int64_t g) { users->addUser(alpha, g, newName("gus"), u"", 0, AUTHEN_TYPE_PASSWORD, u""); }},
        {"tqAddUser with a new domain",
         [&](int64_t g) { tqAddUser(db, alpha, g, newName("hal"), u"", 0, AUTHEN_TYPE_PASSWORD, u"lab"); }},
        {"editUser", [&](int64_t g) { users->editUser(alpha, g, ann, u"ann", u"", 5000, AUTHEN_TYPE_PASSWORD, u""); }},
        {"addGroup moving ann",
         [&](int64_t g) { users->addGroup(alpha, newName("noon"), u"", u"", Moves{{id(g), id(ann)}}); }},
        {"editGroup moving ann",
         [&](int64_t g) { users->editGroup(alpha, aNight, u"night", u"", u"", Moves{{id(g), id(ann)}}); }},
    };
    const kt::Outcome noGroup = refused(u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS");
    expectEach(writes, bStaff, noGroup);
    expectEach(writes, unused, noGroup);
    // BETA's next group takes the id, and finds none of alpha's users in it.
    nextKeyIs("t_user_group", unused);
    ASSERT_EQ(users->addGroup(beta, u"late-BETA", u"", u"", Moves{}), unused);
    EXPECT_EQ(count("t_user", "f_user_group_id = " + s(unused)), "0");
    std::vector<tqUserGroupInfo> groups;
    users->getUserList(alpha, {ann, dan}, groups);
    EXPECT_FALSE(mentionsBeta(xml(groups))) << xml(groups);

    // The account's groups, its default one as any other.
    for (const int64_t own : {aDusk, aDef}) {
        expectEach(writes, own, answered);
        EXPECT_EQ(count("t_user", "f_account_id = " + s(alpha) + " AND f_user_group_id = " + s(own) +
                                      " AND (f_user LIKE 'gus%' OR f_user LIKE 'hal%' OR f_user = 'ann')"),
                  "3");
    }
}

TEST_F(UnusedIds, AUserIsGrantedOnlyStrategiesOfItsAccount) {
    const auto edit = [&](const String& list) { return users->editAuthenTatics(alpha, false, ann, list); };
    const std::vector<IdWrite> writes = {
        {"editAuthenTatics of ann", [&](int64_t st) { edit(id(st)); }},
        {"editAuthenTatics of ann, her own strategy first", [&](int64_t st) { edit(id(aNightly) + u"," + id(st)); }},
        {"editAuthenTatics of the default group",
         [&](int64_t st) { users->editAuthenTatics(alpha, true, aDef, id(st)); }},
    };
    const kt::Outcome noStrategy = refused(u"IDS_INSERT_USER_STRATEGY_ERROR");
    expectEach(writes, bNightly, noStrategy);
    expectEach(writes, unused, noStrategy);
    // BETA's next strategy takes the id: no grant of alpha's names it, so
    // alpha's descriptions never show its name and BETA's deletion of it
    // has no grant of alpha's to take.
    nextKeyIs("t_strategy", unused);
    const int64_t bPlans = std::stoll(kt::scalar("SELECT f_strategy_group_id FROM t_strategy WHERE f_strategy_id = " +
                                                 s(bNightly)));
    ASSERT_EQ(kt::addStrategy(bPlans, "late-BETA"), unused);
    EXPECT_EQ(count("t_user_strategy", "f_strategy_id = " + s(unused)), "0");
    const std::string described = edit(u"").toUtf8();
    EXPECT_FALSE(mentionsBeta(described)) << described;

    // The account's strategy, also named twice (one row each).
    expectEach(writes, aNightly, answered);
    edit(id(aNightly) + u"," + id(aNightly));
    EXPECT_EQ(kt::query("SELECT f_strategy_id FROM t_user_strategy WHERE f_user_id = " + s(ann)),
              (Rows{{s(aNightly)}, {s(aNightly)}}));
}

TEST_F(UnusedIds, AnAccountNamesOnlyAConsoleServerThatExists) {
    const std::vector<IdWrite> writes = {
        {"createAccount", [&](int64_t c) { accounts->createAccount(newName("gamma"), u"", c); }},
        {"editAccount", [&](int64_t c) { accounts->editAccount(alpha, u"alpha", c); }},
    };
    const kt::Outcome noConsole = refused(u"IDS_GET_CONSOLE_NAME_ERROR");
    expectEach(writes, unused, noConsole);
    expectEach({{"addAccount", [&](int64_t c) { accounts->addAccount(newName("delta"), c); }}}, unused, noConsole);
    // The next console server registered takes the id, and serves no account
    // (its expiry would delete them).
    nextKeyIs("t_console_svr", unused);
    ASSERT_EQ(settings->createConsole(u"66-77-88-99-AA-BB", u"south", u"10.0.0.9", 9000), unused);
    EXPECT_EQ(count("t_account", "f_console_svr_id = " + s(unused)), "0");

    // A console server that exists, and 0: served by none.
    expectEach(writes, console, answered);
    expectEach(writes, 0, answered);
    EXPECT_EQ(count("t_account", "f_console_svr_id = 0"), "2");  // gamma and alpha
}

// The writes that checked their ids before refuse an unused one as well.
TEST_F(UnusedIds, UsersKeysAndClientsByIdsNoRowHas) {
    const std::vector<std::pair<IdWrite, const char16_t*>> cases = {
        {{"editAuthenClients with a client", [&](int64_t c) { users->editAuthenClients(alpha, false, ann, id(c)); }},
         u"IDS_GET_CLIENT_INFO_ERROR"},
        {{"addUsbKey for a user", [&](int64_t u) { keys->addUsbKey(alpha, u, key(u"SN-new")); }},
         u"IDS_ACCOUNT_USER_NOT_EXITS"},
        {{"tqInitUser of a user", [&](int64_t u) { tqInitUser(db, alpha, u); }}, u"IDS_JOB_USER_NOT_IN_ACCOUNT"},
    };
    for (const auto& c : cases) expectEach({c.first}, unused, refused(c.second));
}

}  // namespace
}  // namespace account_test
