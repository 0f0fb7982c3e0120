// Reads whose failure the operation answers on purpose (no codes, not
// taken, no groups, no users, no grant, a binding left out) give that
// answer when their statement fails, and change nothing; a failing read that
// decides what is written is the operation's failure instead.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account_fixture.h"
#include "kelvo_test/table_rows.h"

namespace account_test {
namespace {

// Makes the statements that name one column of a table fail while it
// lives (the column bears another name), the others of the table not.
class RenamedColumn {
public:
    RenamedColumn(std::string table, std::string column) : table_(std::move(table)), column_(std::move(column)) {
        kt::exec("ALTER TABLE " + table_ + " RENAME COLUMN " + column_ + " TO " + column_ + "_away");
    }
    ~RenamedColumn() { kt::exec("ALTER TABLE " + table_ + " RENAME COLUMN " + column_ + "_away TO " + column_); }
    RenamedColumn(const RenamedColumn&) = delete;
    RenamedColumn& operator=(const RenamedColumn&) = delete;

private:
    std::string table_;
    std::string column_;
};

// Account alpha with its default user group, "admin", "ann" (ordinary, a
// function code, client pc granted and bound), "dave" of domain corp, and
// pc a member of a cluster binding of type 1.
class IgnoredFailures : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        alpha = addAccountOn("alpha", 0);
        kt::exec("UPDATE t_account SET f_create_time = 12345 WHERE f_account_id = " + s(alpha));
        const int64_t group = tqCreateDefaultUserGroup(db, alpha);
        admin = kt::addUser(alpha, "admin");
        ann = kt::addUser(alpha, "ann");
        const int64_t corp = kt::insertRow("t_domain", {{"f_account_id", alpha}, {"f_domain", "corp"}});
        const int64_t dave = kt::addUser(alpha, "dave");
        kt::exec("UPDATE t_user SET f_user_group_id = " + s(group));
        kt::exec("UPDATE t_user SET f_domain_id = " + s(corp) + " WHERE f_user_id = " + s(dave));
        kt::insertRow("t_func_code", {{"f_user_id", ann}, {"f_func_code", "BACKUP"}});
        pc = kt::addClient(alpha, "MC-pc", "pc");
        kt::insertRow("t_user_client", {{"f_user_id", ann}, {"f_client_id", pc}, {"f_bind", 1}});
        const int64_t bind = kt::insertRow("t_client_cluster_bind",
                                           {{"f_account_id", alpha}, {"f_bind_name", "cluster"}, {"f_bind_type", 1}});
        kt::exec("UPDATE t_client SET f_cluster_bind_id = " + s(bind) + " WHERE f_client_id = " + s(pc));
    }

    int64_t alpha = 0, admin = 0, ann = 0, pc = 0;
};

using Fault = std::function<std::shared_ptr<void>()>;

Fault missing(const std::string& table) {
    return [table] { return std::make_shared<kt::MissingTable>(table); };
}

Fault renamedColumn(const std::string& table, const std::string& column) {
    return [table, column] { return std::make_shared<RenamedColumn>(table, column); };
}

// What a call answered, as text, or the message it raised.
std::string outcome(const std::function<std::string()>& answer) {
    try {
        return answer();
    } catch (const cpp::lang::Exception& e) {
        return "raised " + e.getMessage().toUtf8();
    }
}

std::string raised(const char16_t* key) { return "raised " + tqLoadString(key).toUtf8(); }

TEST_F(IgnoredFailures, AFailingReadGivesTheDocumentedAnswer) {
    const struct {
        const char* name;
        Fault fault;
        std::function<std::string()> answer;
        std::string normally;
        std::string onFailure;
    } cases[] = {
        {"function codes", missing("t_func_code"),
         [&] {
             std::vector<String> codes{u"stale"};
             users->getFuncCodes(alpha, ann, codes);
             std::string text;
             for (const String& code : codes) text += code.toUtf8() + ";";
             return text;
         },
         "BACKUP;", ""},
        {"user name taken", missing("t_user"), [&] { return std::to_string(users->existUser(alpha, u"ann")); }, "1",
         "0"},
        {"creation time", missing("t_account"), [&] { return std::to_string(accounts->getCreateTime(alpha)); },
         "12345", "0"},
        {"domains", missing("t_domain"),
         [&] {
             std::vector<tqDomainInfo> domains(1);
             users->getDomainUsers(alpha, domains);
             return std::to_string(domains.size());
         },
         "1", "0"},
        {"users of a domain", missing("t_user"),
         [&] {
             std::vector<tqDomainInfo> domains;
             users->getDomainUsers(alpha, domains);
             return domains.at(0).domain.toUtf8() + ":" + std::to_string(domains.at(0).users.size());
         },
         "corp:1", "corp:0"},
        {"domain users by group", missing("t_user"),
         [&] {
             std::vector<tqDomainInfo> domains(1);
             users->getDomainUsersEx(alpha, domains);
             return std::to_string(domains.size());
         },
         "1", "0"},
        {"user groups", missing("t_user_group"),
         [&] {
             int64_t position = 0;
             std::vector<tqUserGroupInfo> groups;
             const int64_t total = users->getUserList(alpha, 0, position, groups);
             return std::to_string(total) + "/" + std::to_string(groups.size()) + "/" + std::to_string(position);
         },
         "2/1/2", "0/0/0"},
        // The page's rows, not its count nor its keys.
        {"page of users", renamedColumn("t_user", "f_memo"),
         [&] {
             int64_t position = 0;
             std::vector<tqUserGroupInfo> groups;
             const int64_t total = users->getUserList(alpha, 0, position, groups);
             return std::to_string(total) + "/" + std::to_string(groups.at(0).users.size()) + "/" +
                    std::to_string(position);
         },
         "2/2/2", "2/0/0"},
        {"grant of a client", missing("t_user_client"),
         [&] { return std::to_string(users->isClientAuthedForUser(ann, pc)); }, "1", "0"},
        {"binding of a backup client", missing("t_client_cluster_bind"),
         [&] {
             std::vector<tqSourceClientGroup> groups;
             users->getBackupClients(alpha, admin, u"", 1, groups);
             std::string text;
             for (const tqSourceClientGroup& group : groups) {
                 text += std::to_string(group.id == 0) + ":" + std::to_string(group.members.size()) + ";";
             }
             return text;
         },
         "0:1;", "1:0;"},
        // The earlier grants decide which of the new rows are bound: a read
        // of them that fails is the edit's failure, not "no grant".
        {"edit of granted clients", missing("t_client"),
         [&] { return users->editAuthenClients(alpha, false, ann, String::toString(pc)).toUtf8(); },
         String::format(tqLoadString(u"IDS_EDIT_AUTH_CLIENT_DESC2"), String(u"ann"), String(u"pc")).toUtf8(),
         raised(u"IDS_GET_AUTHEN_CLIENTS_ERROR")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(c.answer), c.normally);
        const kt::TableRows before = kt::everyRow();
        {
            const std::shared_ptr<void> fault = c.fault();
            EXPECT_EQ(outcome(c.answer), c.onFailure);
        }
        EXPECT_EQ(kt::rowDifferences(before, kt::everyRow()), "");
    }
}

}  // namespace
}  // namespace account_test
