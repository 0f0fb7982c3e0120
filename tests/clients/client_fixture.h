// What the tests of the client manager share: the manager on the library's
// database, two accounts, and row builders and readers for client rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clients/client_manager.h"
#include "core/library.h"
#include "corra/exception.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"

namespace clienttest {

namespace kt = kelvo::test;
using kt::count;
using kt::s;
using Rows = std::vector<std::vector<std::string>>;

// The client manager (and `More`) on empty tables with two accounts.
template <class... More>
class ClientTestWith : public kt::ManagersTest<tqClientDBManager, More...> {
protected:
    void SetUp() override {
        ClientTestWith::ManagersTest::SetUp();
        alpha = kt::addAccount("alpha");
        beta = kt::addAccount("beta");
    }

    static int64_t addGroupRow(int64_t accountId, const std::string& name, int isDefault = 0) {
        return kt::insertRow("t_client_group", {{"f_account_id", static_cast<long long>(accountId)},
                                                {"f_group", name},
                                                {"f_default", isDefault}});
    }
    static void setColumn(int64_t clientId, const std::string& column, const std::string& sqlValue) {
        kt::exec("UPDATE t_client SET " + column + " = " + sqlValue + " WHERE f_client_id = " + s(clientId));
    }
    static void link(int64_t userId, int64_t clientId, int bind) {
        kt::insertRow("t_user_client", {{"f_user_id", static_cast<long long>(userId)},
                                        {"f_client_id", static_cast<long long>(clientId)},
                                        {"f_bind", bind}});
    }
    // The listed columns of one client row, by name; no row gives an empty
    // row.
    static kt::NamedRow client(int64_t clientId, const std::vector<std::string>& columns) {
        return kt::namedRow("t_client", columns, "f_client_id = " + s(clientId));
    }
    static std::string column(int64_t clientId, const std::string& name) {
        return kt::scalar("SELECT " + name + " FROM t_client WHERE f_client_id = " + s(clientId));
    }

    int64_t alpha = 0;
    int64_t beta = 0;
};
using ClientTest = ClientTestWith<>;

}  // namespace clienttest
