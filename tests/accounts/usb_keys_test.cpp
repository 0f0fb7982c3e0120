// USB keys: binding, the PIN, the key-login code, unbinding.
#include <gtest/gtest.h>

#include "accounts/life_cycle.h"
#include "accounts/usb_key_manager.h"
#include "accounts/user_manager.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Fixture giving ann authentication type 2 and bob type 3; the tests below show both types count
// as key users, while a user added without a type is refused by the PIN and key-login lookups.
class UsbKeys : public kt::ManagersTest<tqUSBKeyMgrDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("alpha");
        ann = kt::addUser(account, "ann");
        bob = kt::addUser(account, "bob");
        setAuthenType(ann, 2);
        setAuthenType(bob, 3);
    }
    // The statement is built by string concatenation, which works here only because both values
    // are integers.
    static void setAuthenType(int64_t user, int type) {
        kt::exec("UPDATE t_user SET f_authen_type = " + std::to_string(type) +
                 " WHERE f_user_id = " + std::to_string(user));
    }
    // Every key built here has the provider "acme", so the tests vary only the serial number and
    // the PIN.
    static tqUsbKeyInfo key(const char16_t* sn, const char16_t* pin) {
        tqUsbKeyInfo k;
        k.sn = sn;
        k.provider = u"acme";
        k.pin = pin;
        return k;
    }
    // Rows are ordered by serial so that whole-table snapshots compare equal regardless of
    // insertion order.
    static Rows keys() { return kt::query("SELECT f_user_id, f_sn, f_provider, f_user_pin FROM t_usb_key ORDER BY f_sn"); }
    // Query results come back as text, so ids are compared in their decimal string form.
    std::string id(int64_t v) const { return std::to_string(v); }

    int64_t account = 0, ann = 0, bob = 0;
};

TEST_F(UsbKeys, BindMovesAndReplacesKeys) {
    manager->addUsbKey(account, ann, key(u"SN-1", u"1111"));
    manager->addUsbKey(account, bob, key(u"SN-2", u"2222"));
    EXPECT_EQ(keys(), (Rows{{id(ann), "SN-1", "acme", "1111"}, {id(bob), "SN-2", "acme", "2222"}}));

    // The key of another user moves; the user's earlier key goes.
    manager->addUsbKey(account, ann, key(u"SN-2", u"3333"));
    // The row condition is TRUE, so the check covers the whole table, not just ann's row. Ann's
    // old SN-1 must be gone, and bob must no longer hold SN-2.
    EXPECT_PRED_FORMAT2(
        kt::sameColumns, kt::namedRow("t_usb_key", {"f_user_id", "f_sn", "f_provider", "f_user_pin"}, "TRUE"),
        (kt::NamedRow{{"f_user_id", id(ann)}, {"f_sn", "SN-2"}, {"f_provider", "acme"}, {"f_user_pin", "3333"}}));
    // The empty third argument still finds ann's PIN, which is now the one from the rebind.
    EXPECT_EQ(manager->getUsbKeyPin(account, ann, u"").toUtf8(), "3333");

    // bob + 100 is a user that does not exist.
    kt::expectCatalogueError([&] { manager->addUsbKey(account, bob + 100, key(u"SN-9", u"9")); },
                             u"IDS_ACCOUNT_USER_NOT_EXITS");
    // Ann exists, but under account + 1 she is not found, so a wrong account gives the same error
    // as a missing user.
    kt::expectCatalogueError([&] { manager->addUsbKey(account + 1, ann, key(u"SN-9", u"9")); },
                             u"IDS_ACCOUNT_USER_NOT_EXITS");
}

TEST_F(UsbKeys, AKeyOfAnotherAccountIsRefused) {
    const int64_t other = kt::addAccount("beta");
    const int64_t eve = kt::addUser(other, "eve");
    manager->addUsbKey(other, eve, key(u"SN-E", u"5555"));
    manager->addUsbKey(account, ann, key(u"SN-1", u"1111"));
    // The snapshot taken before the refused bind must match the table afterwards, so neither eve's
    // key nor ann's SN-1 may be touched.
    const Rows before = keys();
    // Nor does ann lose the key she has.
    kt::expectCatalogueError([&] { manager->addUsbKey(account, ann, key(u"SN-E", u"1")); }, u"IDS_BIND_KEY_ERROR");
    EXPECT_EQ(keys(), before);
}

TEST_F(UsbKeys, FailedBindChangesNothing) {
    manager->addUsbKey(account, ann, key(u"SN-1", u"1111"));
    manager->addUsbKey(account, bob, key(u"SN-2", u"2222"));
    const Rows before = keys();
    {
        // Both deletions run, then the insert fails: they are undone with it.
        kt::FailingStatement failInsert("t_usb_key", "INSERT", "NEW.f_sn = 'SN-1'");
        // Binding SN-1 to bob would remove ann's SN-1 and bob's SN-2 before the insert. The
        // snapshot comparison after the block proves both removals were rolled back.
        kt::expectCatalogueError([&] { manager->addUsbKey(account, bob, key(u"SN-1", u"secret-pin")); },
                                 u"IDS_BIND_KEY_ERROR");
    }
    EXPECT_EQ(keys(), before);

    // Too long for its column: refused before anything is written.
    kt::expectCatalogueError(
        [&] { manager->addUsbKey(account, bob, key(u"SN-1", String::fromUtf8(std::string(256, '7')).getBuffer())); },
        u"IDS_BIND_KEY_ERROR");
    EXPECT_EQ(keys(), before);
}

TEST_F(UsbKeys, PinOnlyForKeyUsersWithAKey) {
    const int64_t carl = kt::addUser(account, "carl");  // password only (type 1)
    // Carl holds a key, yet the type check comes first and refuses him.
    manager->addUsbKey(account, carl, key(u"SN-C", u"1234"));
    kt::expectCatalogueError([&] { manager->getUsbKeyPin(account, carl, u""); }, u"IDS_USB_KEY_AUTHEN_TYPE_NOT_MATCH");
    // Ann and bob pass the type check but have no key yet, so the lookup fails on the missing PIN.
    kt::expectCatalogueError([&] { manager->getUsbKeyPin(account, ann, u""); }, u"IDS_FIND_KEY_PIN_ERROR");
    kt::expectCatalogueError([&] { manager->getUsbKeyPin(account, bob, u""); }, u"IDS_FIND_KEY_PIN_ERROR");
    manager->addUsbKey(account, bob, key(u"SN-B", u"4321"));
    EXPECT_EQ(manager->getUsbKeyPin(account, bob, u"").toUtf8(), "4321");
}

TEST_F(UsbKeys, KeyLoginCodeOnlyForKeyUsersWithAKey) {
    const int64_t carl = kt::addUser(account, "carl");  // password only
    manager->addUsbKey(account, carl, key(u"SN-C", u"1"));
    // Every user's code is set to a known value, so the DISTINCT query can show that none of the
    // refused calls wrote a code.
    kt::exec("UPDATE t_user SET f_login_code = 'before'");
    String accountName, userName, code;
    kt::expectCatalogueError([&] { manager->getUsbKeyLogin(account, carl, accountName, userName, code); },
                             u"IDS_USB_KEY_AUTHEN_TYPE_NOT_MATCH");
    kt::expectCatalogueError([&] { manager->getUsbKeyLogin(account, ann, accountName, userName, code); },
                             u"IDS_FIND_KEY_PIN_ERROR");
    // Under the wrong account, ann is reported as missing rather than as lacking a key.
    kt::expectCatalogueError([&] { manager->getUsbKeyLogin(account + 1, ann, accountName, userName, code); },
                             u"IDS_ACCOUNT_USER_NOT_EXITS");
    EXPECT_EQ(kt::query("SELECT DISTINCT f_login_code FROM t_user"), (Rows{{"before"}}));
    EXPECT_TRUE(code.isEmpty());

    manager->addUsbKey(account, ann, key(u"SN-A", u"1"));
    manager->getUsbKeyLogin(account, ann, accountName, userName, code);
    EXPECT_EQ(accountName.toUtf8(), "alpha");
    EXPECT_EQ(userName.toUtf8(), "ann");
    // A GUID text, stored alone and marked as a key code (never a log-in token).
    EXPECT_EQ(code.getLength(), 32u) << code.toUtf8();
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_user", {"f_login_code", "f_code_kind"}, "f_user_id = " + id(ann)),
                        (kt::NamedRow{{"f_login_code", code.toUtf8()}, {"f_code_kind", "1"}}));

    String second;
    // Each call issues a fresh code and overwrites the stored one, so only the latest code remains
    // in the row.
    manager->getUsbKeyLogin(account, ann, accountName, userName, second);
    EXPECT_NE(second, code);
    EXPECT_EQ(kt::scalar("SELECT f_login_code FROM t_user WHERE f_user_id = " + id(ann)), second.toUtf8());
}

TEST_F(UsbKeys, ClearKey) {
    manager->addUsbKey(account, ann, key(u"SN-1", u"1"));
    manager->addUsbKey(account, bob, key(u"SN-2", u"2"));
    // Eve belongs to account + 1, so clearing her key under this account reports her as missing.
    const int64_t other = kt::addUser(account + 1, "eve");

    manager->clearUsbKey(account, ann);
    // A second clear on a user without a key succeeds without an error.
    manager->clearUsbKey(account, ann);  // no key left: nothing to do
    EXPECT_PRED_FORMAT2(
        kt::sameColumns, kt::namedRow("t_usb_key", {"f_user_id", "f_sn", "f_provider", "f_user_pin"}, "TRUE"),
        (kt::NamedRow{{"f_user_id", id(bob)}, {"f_sn", "SN-2"}, {"f_provider", "acme"}, {"f_user_pin", "2"}}));
    kt::expectCatalogueError([&] { manager->clearUsbKey(account, other); }, u"IDS_ACCOUNT_USER_NOT_EXITS");

    {
        // A delete that fails is reported, never taken for done.
        kt::FailingStatement failDelete("t_usb_key", "DELETE", "TRUE");
        // The exception must carry the catalogue message for a failed clear and keep the database
        // failure as its cause.
        try {
            manager->clearUsbKey(account, bob);
            ADD_FAILURE() << "no exception";
        } catch (const cpp::lang::Exception& e) {
            EXPECT_EQ(e.getMessage(), tqLoadString(u"IDS_CLEAR_USB_KEY_ERROR"));
            ASSERT_NE(e.getCause(), nullptr);
        }
    }
    // The failed delete left bob's key in place.
    EXPECT_EQ(keys().size(), 1u);

    // Removing a user clears its key.
    tqRemoveUser(db, account, bob);
    EXPECT_TRUE(keys().empty());
}

}  // namespace
