// The default-server values: built-in defaults, deployment settings read on
// each call, and refused numbers.
#include <gtest/gtest.h>

#include <string>

#include "corra/exception.h"
#include "nodebook/nodebook.h"
#include "nodebook_testing.h"

namespace {

using nodebook_test::ScopedEnv;

// The three members unset the variables that tqGetDefSvrInfo reads, so every test starts from the
// built-in defaults.
class DefaultServer : public ::testing::Test {
protected:
    ScopedEnv account_{"KELVO_DEFAULT_ACCOUNT", nullptr};
    ScopedEnv days_{"KELVO_DEFAULT_SERVICE_DAYS", nullptr};
    ScopedEnv space_{"KELVO_DEFAULT_SPACE", nullptr};
};

TEST_F(DefaultServer, DefaultsWhenUnset) {
    const tqDefSvrInfo info = tqGetDefSvrInfo();
    // An empty name would make every newly registered media server a
    // synchronisation server.
    EXPECT_EQ(info.accountName.toUtf8(), "enterprise");
    // The default space is 1 << 40 = 1099511627776 bytes.
    EXPECT_EQ(info.serviceDays, 365);
    EXPECT_EQ(info.space, int64_t{1} << 40);
}

// Each call reads the environment again, so setting values between calls changes the result. A set
// but empty account name is kept rather than defaulted. UTF-8 text passes through unchanged. The
// largest int32 and int64 values are accepted, and leading zeros are too: "007" gives 7.
TEST_F(DefaultServer, SettingsAreReadOnEachCall) {
    const struct {
        const char* account;  // null: unset
        const char* days;
        const char* space;
        const char* accountName;
        int32_t serviceDays;
        int64_t spaceBytes;
    } cases[] = {
        {"acme", "30", "1024", "acme", 30, 1024},
        {"", nullptr, nullptr, "", 365, int64_t{1} << 40},  // set but empty: no default server
        {"Z\xC3\xBCrich", "0", "0", "Z\xC3\xBCrich", 0, 0},
        {nullptr, "2147483647", "9223372036854775807", "enterprise", INT32_MAX, INT64_MAX},
        {nullptr, "007", "000", "enterprise", 7, 0},
    };
    for (const auto& c : cases) {
        account_.set(c.account);
        days_.set(c.days);
        space_.set(c.space);
        const tqDefSvrInfo info = tqGetDefSvrInfo();
        EXPECT_EQ(info.accountName.toUtf8(), c.accountName);
        EXPECT_EQ(info.serviceDays, c.serviceDays) << (c.days ? c.days : "(unset)");
        EXPECT_EQ(info.space, c.spaceBytes) << (c.space ? c.space : "(unset)");
    }
}

// A leading sign, space or suffix is refused, as are an exponent and one past INT32_MAX or
// INT64_MAX. Each must throw a cpp::lang::Exception whose message names the variable.
TEST_F(DefaultServer, RefusesANumberThatIsNotPlainDecimalInRange) {
    const struct {
        const char* variable;
        const char* value;
    } cases[] = {
        {"KELVO_DEFAULT_SERVICE_DAYS", ""},
        {"KELVO_DEFAULT_SERVICE_DAYS", "-1"},
        {"KELVO_DEFAULT_SERVICE_DAYS", "+5"},
        {"KELVO_DEFAULT_SERVICE_DAYS", " 30"},
        {"KELVO_DEFAULT_SERVICE_DAYS", "30d"},
        {"KELVO_DEFAULT_SERVICE_DAYS", "2147483648"},
        {"KELVO_DEFAULT_SPACE", "1e12"},
        {"KELVO_DEFAULT_SPACE", "9223372036854775808"},
        {"KELVO_DEFAULT_SPACE", "99999999999999999999"},
    };
    for (const auto& c : cases) {
        // This value is set for one iteration only, so each case sees just its own bad value.
        ScopedEnv bad(c.variable, c.value);
        try {
            tqGetDefSvrInfo();
            // Reached only if the call returned instead of throwing.
            ADD_FAILURE() << c.variable << "='" << c.value << "' was accepted";
        } catch (const cpp::lang::Exception& e) {
            EXPECT_NE(e.getMessage().toUtf8().find(c.variable), std::string::npos) << e.getMessage().toUtf8();
        }
    }
}

}  // namespace
