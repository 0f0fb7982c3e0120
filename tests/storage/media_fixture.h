// What the tests of the media-server manager share: the manager on the test
// database, a deployment that names a default-server account, a full server
// report, and reads of single columns.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "corra/system.h"
#include "kelvo_test/database.h"
#include "kelvo_test/manager_db.h"
#include "storage/media_manager.h"
#include "kelvo_test/files.h"

namespace media_test {

namespace kt = kelvo::test;

using kelvo::test::ScopedEnv;

// A report of a media server on another machine than the one running the
// tests, every member filled.
inline tqMediaSvrInfo serverReport(const char* hostName, const char* machineCode) {
    tqMediaSvrInfo info;
    info.accountId = 7;
    info.hostName = cpp::lang::String::fromUtf8(hostName);
    info.machineCode = cpp::lang::String::fromUtf8(machineCode);
    info.lanIp = u"10.1.2.3";
    info.wanIp = u"198.51.100.7";
    info.version = u"5.1.0";
    info.optPort = 9901;
    info.svrPort = 9902;
    info.osType = cpp::system::OS_LINUX;
    info.status = SVR_STATUS_ONLINE;
    return info;
}

// One column of one row, in the support library's text form.
inline std::string columnOf(const std::string& table, const std::string& keyColumn, int64_t id,
                            const std::string& column) {
    return kt::scalar("SELECT " + column + " FROM " + table + " WHERE " + keyColumn + " = " + std::to_string(id));
}
inline std::string serverColumn(int64_t id, const std::string& column) {
    return columnOf("t_media_svr", "f_media_svr_id", id, column);
}
inline std::string mediumColumn(int64_t id, const std::string& column) {
    return columnOf("t_media", "f_media_id", id, column);
}

// Every test starts with empty tables and a fresh manager on the library's
// database; the deployment names a default-server account, so new servers
// are backup servers unless a test says otherwise. `More` are the other
// managers a test needs.
template <class... More>
class MediaManagerTestWith : public kt::ManagersTest<tqMediaDBManager, More...> {
protected:
    void SetUp() override {
        MediaManagerTestWith::ManagersTest::SetUp();
        mgr = this->template the<tqMediaDBManager>();
    }

    ScopedEnv defaultAccount{"KELVO_DEFAULT_ACCOUNT", "enterprise"};
    tqMediaDBManager* mgr = nullptr;
};
using MediaManagerTest = MediaManagerTestWith<>;

}  // namespace media_test
