// The tape operations whose callers catch the library's plain exception:
// a failing statement reaches them as cpp::lang::Exception, never as the
// mapping layer's class, with the server's error as the message (or the
// operation's own text with it as the cause).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

#include "corra/exception.h"
#include "kelvo_test/manager_db.h"
#include "storage/tape_job_manager.h"
#include "storage/tape_manager.h"

namespace {

namespace kt = kelvo::test;

class PlainErrors : public kt::ManagersTest<tqTapeJobDBManager, tqTapeDBManager> {};

TEST_F(PlainErrors, AFailingStatementReachesTheCallerPlain) {
    const int64_t tapeJob = kt::insertRow("t_tape_job", {{"f_job_id", 77}, {"f_tape_set_id", 4}, {"f_tape_job_name", "j"}});
    const struct {
        const char* name;
        std::function<void()> call;
        const char* message;  // null: the server's
        int errorId;
        int causeId;  // 0: no cause
    } cases[] = {
        {"getJobInfo",
         [&] {
             tqTapeJob job;
             manager->getJobInfo(tapeJob, job);
         },
         "not job exists", cpp::lang::Exception::NO_MAPPED_ERROR_ID, 1146},
        {"delTapeJob", [&] { manager->delTapeJob(tapeJob); }, nullptr, 1146, 0},
        {"getTapeSetInfoByJobId",
         [&] {
             int64_t jobId = 77;
             the<tqTapeDBManager>()->getTapeSetInfoByJobId(jobId);
         },
         nullptr, 1146, 0},
    };
    kt::MissingTable missing("t_tape_job");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const cpp::lang::Exception& e) {
            EXPECT_EQ(typeid(e), typeid(cpp::lang::Exception)) << e.toString().toUtf8();
            if (c.message != nullptr) {
                EXPECT_EQ(e.getMessage().toUtf8(), c.message);
            } else {
                EXPECT_NE(e.getMessage().toUtf8().find("t_tape_job"), std::string::npos) << e.getMessage().toUtf8();
            }
            EXPECT_EQ(e.getErrorId(), c.errorId);
            EXPECT_EQ(e.getCause() != nullptr ? e.getCause()->getErrorId() : 0, c.causeId);
        }
    }
}

}  // namespace
