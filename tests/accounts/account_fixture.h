// What the tests of accounts, their settings and their lists share: the
// managers on the test database, a scoped environment variable and small
// row helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "accounts/account_manager.h"
#include "accounts/system_set_manager.h"
#include "accounts/user_manager.h"
#include "core/library.h"
#include "kelvo_test/manager_db.h"
#include "relmap/relmap.h"
#include "kelvo_test/files.h"

namespace account_test {

namespace kt = kelvo::test;
using kt::count;
using kt::s;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

using kelvo::test::ScopedEnv;

// An account row with a console server and a service end.
inline int64_t addAccountOn(const std::string& name, int64_t consoleId, int64_t serviceEnd = 0) {
    return kt::insertRow("t_account", {{"f_account", name},
                                       {"f_create_time", 0},
                                       {"f_console_svr_id", static_cast<long long>(consoleId)},
                                       {"f_svc_end_time", static_cast<long long>(serviceEnd)}});
}

// Runs f and checks that the mapping layer's own exception reached the
// caller unchanged.
inline void expectMappingError(const std::function<void()>& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const tqorm::tqORMException&) {
    } catch (const cpp::lang::Exception& e) {
        ADD_FAILURE() << "not the mapping exception: " << e.getMessage().toUtf8();
    }
}

// Every test starts with the three managers (and `More`) on empty tables.
template <class... More>
class AccountTestWith
    : public kt::ManagersTest<tqAccountMgrDBManager, tqSystemSetDBManager, tqUserDBManager, More...> {
protected:
    void SetUp() override {
        AccountTestWith::ManagersTest::SetUp();
        accounts = this->template the<tqAccountMgrDBManager>();
        settings = this->template the<tqSystemSetDBManager>();
        users = this->template the<tqUserDBManager>();
    }

    tqAccountMgrDBManager* accounts = nullptr;
    tqSystemSetDBManager* settings = nullptr;
    tqUserDBManager* users = nullptr;
};
using AccountTest = AccountTestWith<>;

}  // namespace account_test
