// The manager fixture's ways to make a statement fail, as the all-or-nothing
// tests of multi-statement operations use them.
#include <gtest/gtest.h>

#include "kelvo_test/manager_db.h"
#include "relmap/relmap.h"
#include "schema/user_tables.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;

class FailureInjection : public kt::ManagerTest {
protected:
    void addLog(const char16_t* content) {
        tqorm::tqTLog log(db);
        log.f_account_id.setValue(int64_t{1});
        log.f_log_desc.setValue(content);
        log.insert();
    }
};

TEST_F(FailureInjection, MarkedStatementFailsAndTheTransactionKeepsNothing) {
    kt::FailingStatement poison("t_log", "INSERT", "NEW.f_log_desc = 'poison'");
    EXPECT_THROW(addLog(u"poison"), tqorm::tqORMException);
    addLog(u"fine");
    {
        // The second statement fails: the first one is rolled back with it.
        tqorm::tqTransaction transaction(db);
        addLog(u"first");
        EXPECT_THROW(addLog(u"poison"), tqorm::tqORMException);
    }
    EXPECT_EQ(kt::query("SELECT f_log_desc FROM t_log"), (std::vector<std::vector<std::string>>{{"fine"}}));
}

TEST_F(FailureInjection, MissingTableFailsEveryStatementUntilItReturns) {
    addLog(u"kept");
    {
        kt::MissingTable missing("t_log");
        EXPECT_THROW(addLog(u"lost"), tqorm::tqORMException);
    }
    EXPECT_EQ(kt::count("t_log"), "1");
}

}  // namespace
