// The default job groups of a user.
#include <gtest/gtest.h>

#include "core/library.h"
#include "jobs/job_manager.h"
#include "kelvo_test/manager_db.h"

namespace {

namespace kt = kelvo::test;
using Rows = std::vector<std::vector<std::string>>;

class DefaultJobGroups : public kt::ManagerTest {};

TEST_F(DefaultJobGroups, OnePerKindWithCatalogueTexts) {
    const int64_t normal = tqCreateDefaultJobGroup(db, 3, 7);
    const int64_t cdp = tqCreateDefaultCdpJobGroup(db, 3, 7);
    EXPECT_NE(normal, cdp);
    const std::string name = tqLoadString(u"IDS_USER_DEFAULT_JOB_GROUP").toUtf8();
    const std::string cdpName = tqLoadString(u"IDS_USER_DEFAULT_CDP_JOB_GROUP").toUtf8();
    EXPECT_EQ(kt::query("SELECT f_job_group_id, f_account_id, f_user_id, f_job_group, f_default, f_type "
                        "FROM t_job_group ORDER BY f_job_group_id"),
              (Rows{{std::to_string(normal), "3", "7", name, "1", "0"}, {std::to_string(cdp), "3", "7", cdpName, "1", "1"}}));
}

TEST_F(DefaultJobGroups, FailingInsertCarriesItsCause) {
    kt::MissingTable missing("t_job_group");
    for (const auto& c : {std::make_pair(&tqCreateDefaultJobGroup, u"IDS_CREATE_DEFAULT_GROUP_FAILED"),
                          std::make_pair(&tqCreateDefaultCdpJobGroup, u"IDS_CREATE_DEFAULT_CDP_GROUP_FAILED")}) {
        try {
            c.first(db, 1, 1);
            ADD_FAILURE() << "no exception";
        } catch (const cpp::lang::Exception& e) {
            EXPECT_EQ(e.getMessage(), tqLoadString(c.second));
            ASSERT_NE(e.getCause(), nullptr);
            EXPECT_EQ(e.getCause()->getErrorId(), 1146);
        }
    }
}

}  // namespace
