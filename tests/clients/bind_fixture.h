// What the tests of the cluster-binding manager share: the manager on the
// library's database, clients of two accounts, and row builders and
// readers for bindings and their members.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "client_fixture.h"
#include "clients/client_bind_manager.h"
#include "jobs/job_manager.h"
#include "kelvo_test/table_rows.h"

namespace clienttest {

class BindTest : public ClientTestWith<tqClientBindDBManager> {
protected:
    void SetUp() override {
        ClientTestWith::SetUp();
        binds = the<tqClientBindDBManager>();
        a1 = kt::addClient(alpha, "MC-A1", "a1");
        a2 = kt::addClient(alpha, "MC-A2", "a2");
        a3 = kt::addClient(alpha, "MC-A3", "a3 (deleted)", 1);
        b1 = kt::addClient(beta, "MC-B1", "b1");
    }
    void TearDown() override {
        tqJobDBManager::delInstance();  // delBind makes it
        ClientTestWith::TearDown();
    }

    static int64_t addBindRow(int64_t accountId, const std::string& name, int type = 1) {
        return kt::insertRow("t_client_cluster_bind", {{"f_account_id", static_cast<long long>(accountId)},
                                                       {"f_bind_name", name},
                                                       {"f_bind_type", type}});
    }
    static void putInBind(int64_t clientId, int64_t bindId) { setColumn(clientId, "f_cluster_bind_id", s(bindId)); }
    // The members of a binding (any account) as "3,5", in key order.
    static std::string members(int64_t bindId) {
        return kt::scalar("SELECT IFNULL(GROUP_CONCAT(f_client_id ORDER BY f_client_id), '') FROM t_client "
                          "WHERE f_cluster_bind_id = " + s(bindId));
    }
    // The binding's row; no row gives an empty row.
    static kt::NamedRow bindRow(int64_t bindId) {
        return kt::namedRow("t_client_cluster_bind", {"f_account_id", "f_bind_name", "f_description", "f_bind_type"},
                            "f_cluster_bind_id = " + s(bindId));
    }
    // A binding's row as bindRow reads it; SQL NULL is "NULL".
    static kt::NamedRow binding(int64_t accountId, const std::string& name, const std::string& description, int type) {
        return {{"f_account_id", s(accountId)},
                {"f_bind_name", name},
                {"f_description", description},
                {"f_bind_type", std::to_string(type)}};
    }
    static std::string ids(std::initializer_list<int64_t> list) {
        std::string out;
        for (int64_t id : list) out += (out.empty() ? "" : ",") + s(id);
        return out;
    }

    tqClientBindDBManager* binds = nullptr;
    int64_t a1 = 0, a2 = 0, a3 = 0, b1 = 0;
};

}  // namespace clienttest
