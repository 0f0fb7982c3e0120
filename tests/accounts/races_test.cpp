// Two requests at once: writes that check a name, or a row they name, race
// each other and must end as if run one after the other.
#include <gtest/gtest.h>

#include "accounts/user_manager.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/races.h"

namespace {

namespace kt = kelvo::test;
using kt::count;
using kt::s;

// Rounds per case: each releases its requests together on fresh names.
constexpr int kRounds = 10;
constexpr int kThreads = 8;

class Races : public kt::ManagersTest<tqUserDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("alpha");
        group = tqCreateDefaultUserGroup(db, account);
    }
    int64_t account = 0, group = 0;
};

// Every request for one name at once: exactly one answers, every other is
// refused with the name's "exists" key, and one row holds the name.
void expectOneWinner(const std::vector<kt::RaceEnd>& ends, const char16_t* existsKey) {
    int answered = 0;
    for (const kt::RaceEnd& end : ends) {
        if (end.answered) {
            ++answered;
        } else {
            EXPECT_TRUE(end.refusedWith(existsKey)) << kt::describe(ends);
        }
        EXPECT_FALSE(end.lockError) << kt::describe(ends);
    }
    EXPECT_EQ(answered, 1) << kt::describe(ends);
}

TEST_F(Races, UsersOfOneNameAddedAtOnce) {
    for (int round = 0; round < kRounds; ++round) {
        const std::u16string name = u"user-" + std::u16string(1, char16_t(u'a' + round));
        const auto ends = kt::raceTogether(kThreads, [&](int) {
            manager->addUser(account, group, name.c_str(), u"", 0, AUTHEN_TYPE_PASSWORD, u"");
        });
        expectOneWinner(ends, u"IDS_USER_NAME_IS_EXISTS");
        EXPECT_EQ(count("t_user", "f_user = 'user-" + std::string(1, char('a' + round)) + "'"), "1");
    }
}

}  // namespace
