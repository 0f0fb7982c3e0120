/*
 * Checks small shared helpers: mapping a user name to a role, the vendor domain and the contract
 * IDs built on it, mapping a contract ID to a plugin category bit, and GUID text. Contract IDs
 * from tqContractId are fed straight into tqGetPluginCategoryFlag, so those tests also check that
 * the two agree on the "@" + domain + ending form. Whatever tqVendorDomain returns is the
 * reference, so the tests pass both with KELVO_VENDOR_DOMAIN set and with it unset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "core/contract_ids.h"
#include "core/guid_text.h"
#include "core/user_roles.h"

namespace {

using cpp::lang::String;

// A role comes only from an exact whole-name match, ignoring case; anything else, including the
// empty name, gives DEV_USER_NORMAL.
TEST(UserRoleFlag, WholeNameMatchesIgnoringCase) {
    struct Case {
        const char16_t* name;
        DEV_USER_TYPE role;
    };
    const Case cases[] = {
        {u"system", DEV_USER_SYSTEM}, {u"SYSTEM", DEV_USER_SYSTEM}, {u"sYsTeM", DEV_USER_SYSTEM},
        {u"admin", DEV_USER_ADMIN},   {u"Admin", DEV_USER_ADMIN},   {u"audit", DEV_USER_AUDIT},
        {u"AUDIT", DEV_USER_AUDIT},
        // Only the whole name counts: prefixes, longer names and padding do not.
        {u"", DEV_USER_NORMAL},       {u"systems", DEV_USER_NORMAL}, {u"sys", DEV_USER_NORMAL},
        {u"administrator", DEV_USER_NORMAL}, {u"admi", DEV_USER_NORMAL}, {u" admin", DEV_USER_NORMAL},
        {u"audit ", DEV_USER_NORMAL}, {u"operator", DEV_USER_NORMAL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tqGetUserRoleFlag(String(c.name)), c.role) << String(c.name).toUtf8();
    }
}

TEST(VendorDomain, ComesFromTheEnvironmentOrTheFallback) {
    const char* set = std::getenv("KELVO_VENDOR_DOMAIN");
    // An unset or empty variable both lead to the fallback domain, so an empty KELVO_VENDOR_DOMAIN
    // does not yield an empty domain.
    const String expected = set != nullptr && *set != '\0' ? String::fromUtf8(set) : String(u"kelvo.local");
    EXPECT_EQ(tqVendorDomain(), expected);
    // Both calls give back the same object, so callers may keep the reference.
    EXPECT_EQ(&tqVendorDomain(), &tqVendorDomain());
}

TEST(ContractId, IsAnAtSignTheVendorDomainAndTheEnding) {
    // The two-argument form uses the given domain instead of the vendor domain and just joins "@",
    // domain and ending.
    EXPECT_EQ(tqContractId(u"x.org", u"/datasource/desktop;1").toUtf8(), "@x.org/datasource/desktop;1");
    EXPECT_EQ(tqContractId(u"/execqueueitem/cdpbak;1").toUtf8(),
              "@" + tqVendorDomain().toUtf8() + "/execqueueitem/cdpbak;1");
    // A contract ID built with the vendor domain is one the category lookup recognises, giving
    // vssad's bit, 32.
    EXPECT_EQ(tqGetPluginCategoryFlag(tqContractId(u"/pluginCategory/vssad")), 32);
}

TEST(PluginCategoryFlag, ExactContractIdsGiveTheirBit) {
    const String prefix = String(u"@") + tqVendorDomain() + String(u"/pluginCategory/");
    struct Case {
        const char16_t* category;
        int32_t bit;
    };
    // Each category has its own power of two, from 1 for sqlsvr up to 64 for sharepoint.
    const Case cases[] = {
        {u"sqlsvr", 1},    {u"oracle", 2}, {u"lotus", 4},       {u"sybsvr", 8},
        {u"exchgsvr", 16}, {u"vssad", 32}, {u"sharepoint", 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tqGetPluginCategoryFlag(prefix + String(c.category)), c.bit) << String(c.category).toUtf8();
    }
}

TEST(PluginCategoryFlag, AnythingButAnExactMatchGivesZero) {
    const String domain = tqVendorDomain();
    const String ending(u"/pluginCategory/sqlsvr");
    // The match is case-sensitive in every part, needs the exact vendor domain after "@", and
    // rejects trailing blanks, partial category names and an empty category.
    const String cases[] = {
        String(),
        String(u"@") + domain + String(u"/pluginCategory/SQLSVR"),
        String(u"@") + domain + String(u"/PluginCategory/sqlsvr"),
        String(u"@") + domain.toUpperCase() + ending,
        String(u"@other-") + domain + ending,      // another vendor domain
        String(u"@") + domain + String(u".other") + ending,
        domain + ending,                           // no "@"
        ending,                                    // the ending alone
        String(u"@") + domain + ending + String(u" "),
        String(u"@") + domain + String(u"/pluginCategory/sql"),
        String(u"@") + domain + String(u"/pluginCategory/"),
    };
    for (const String& c : cases) EXPECT_EQ(tqGetPluginCategoryFlag(c), 0) << c.toUtf8();
}

// Accepts both letter cases, so the test does not fix the case of makeGUID's digits.
bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

TEST(MakeGUID, GivesThirtyTwoHexDigitsNewEachTime) {
    std::set<std::u16string> seen;
    // A hundred calls, each checked for 32 hex characters; std::set::insert returning false
    // reveals a repeat among them.
    for (int i = 0; i < 100; ++i) {
        const String guid = makeGUID();
        ASSERT_EQ(guid.getLength(), 32u) << guid.toUtf8();
        for (char16_t c : guid.str()) ASSERT_TRUE(isHexDigit(c)) << guid.toUtf8();
        EXPECT_TRUE(seen.insert(guid.str()).second) << "repeated " << guid.toUtf8();
    }
}

}  // namespace
