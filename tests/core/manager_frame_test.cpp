/*
 * Runs the same singleton checks over all 19 database manager classes through a typed test, using
 * two fixed pointers that are only stored and compared. Each manager class keeps one instance, and
 * that instance holds the database pointer passed to the first createInstance. delInstance clears
 * it and may be called when no instance exists.
 */
#include <gtest/gtest.h>

#include "accounts/account_manager.h"
#include "accounts/system_set_manager.h"
#include "accounts/usb_key_manager.h"
#include "accounts/user_manager.h"
#include "clients/client_bind_manager.h"
#include "clients/client_manager.h"
#include "history/exec_manager.h"
#include "history/log_manager.h"
#include "history/report_manager.h"
#include "history/update_manager.h"
#include "jobs/job_manager.h"
#include "jobs/media_sync_manager.h"
#include "jobs/rt_job_manager.h"
#include "storage/device_manager.h"
#include "storage/media_manager.h"
#include "storage/restore_svr_manager.h"
#include "storage/share_manager.h"
#include "storage/tape_job_manager.h"
#include "storage/tape_manager.h"

namespace {

// The frame holds the connection's pointer only; any address serves here.
tqorm::tqDatabase* const kFirst = reinterpret_cast<tqorm::tqDatabase*>(0x1000);
tqorm::tqDatabase* const kSecond = reinterpret_cast<tqorm::tqDatabase*>(0x2000);

template <typename M>
class ManagerFrame : public ::testing::Test {
protected:
    // Deleting in both hooks means each typed test starts with no instance and leaves none behind.
    void SetUp() override { M::delInstance(); }
    void TearDown() override { M::delInstance(); }
};

using Managers = ::testing::Types<
    tqAccountMgrDBManager, tqSystemSetDBManager, tqUserDBManager, tqUSBKeyMgrDBManager, tqClientDBManager,
    tqClientBindDBManager, tqJobDBManager, tqRTJobDBManager, tqMediaSyncDBManager, tqMediaDBManager,
    tqRestoreSvrDBManager, tqDeviceDBManager, tqTapeDBManager, tqTapeJobDBManager, tqShareDBManager,
    tqExecDBManager, tqLogDBManager, tqReportDBManager, tqUpdateDBManager>;
TYPED_TEST_SUITE(ManagerFrame, Managers);

TYPED_TEST(ManagerFrame, SingleInstanceKeepsItsFirstConnection) {
    EXPECT_EQ(TypeParam::getInstance(), nullptr);
    TypeParam* first = TypeParam::createInstance(kFirst);
    ASSERT_NE(first, nullptr);
    // The second call returns the existing instance and ignores kSecond.
    EXPECT_EQ(TypeParam::createInstance(kSecond), first);
    EXPECT_EQ(TypeParam::getInstance(), first);
    EXPECT_EQ(first->getDatabase(), kFirst);
}

TYPED_TEST(ManagerFrame, DeleteTwiceThenCreateAnew) {
    TypeParam::createInstance(kFirst);
    TypeParam::delInstance();
    EXPECT_EQ(TypeParam::getInstance(), nullptr);
    // Deleting again when no instance exists is a no-op.
    TypeParam::delInstance();
    EXPECT_EQ(TypeParam::getInstance(), nullptr);
    // After deletion, the next createInstance builds a new instance that takes the new pointer.
    TypeParam* again = TypeParam::createInstance(kSecond);
    EXPECT_EQ(again->getDatabase(), kSecond);
}

// Creating one class's instance leaves another class's slot empty. The test clears both classes
// itself because no fixture does it here.
TEST(ManagerFrames, ClassesAreIndependent) {
    tqClientDBManager::delInstance();
    tqJobDBManager::delInstance();
    tqClientDBManager::createInstance(kFirst);
    EXPECT_EQ(tqJobDBManager::getInstance(), nullptr);
    tqClientDBManager::delInstance();
}

}  // namespace
