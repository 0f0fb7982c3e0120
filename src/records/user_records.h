// Plain value records in which the library hands console users, user
// groups, a user's home-page figures, the clients a user may back up or is
// bound to, the mail-notification switches, the result of a log-in and the
// users of the directory domains to its host.
//
// Every record is a value: copying copies every member (texts and lists
// deeply). Numbers default to 0, texts and lists to empty, unless a member
// says otherwise.
//
// The XML serializers write exactly one element - the record's own, with
// its nested values - at the writer's current position. A bool is written
// as the number 1 or 0. Apart from tqDomainInfo::serialize they catch
// nothing: an exception of the writer or of a display conversion reaches
// the caller unchanged, what was written stays written and the elements
// opened so far are left open. Writers and streams must not be null.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/io.h"
#include "corra/string.h"
#include "corra/xml.h"

// Bits of t_user.f_authen_type: the proofs a user's log-in demands (3 both).
enum tqAuhenType {
    AUTHEN_TYPE_PASSWORD = 1,
    AUTHEN_TYPE_USB_KEY = 2,
};

// One console user.
struct tqUserInfo {
    int64_t accountId = 0;
    int64_t id = 0;
    int64_t groupId = 0;
    int64_t domainId = 0;        // -1 for a local user, else the user's domain
    int64_t loginTime = 0;       // date value of the last log-in
    int64_t space = 0;           // quota in bytes
    int64_t useSpace = 0;        // bytes in use
    int32_t authenType = 0;      // bit set: 1 password, 2 USB key
    cpp::lang::String name;
    cpp::lang::String email;
    cpp::lang::String description;
    cpp::lang::String domain;    // the domain's name, where a list shows it
    bool enable = true;

    tqUserInfo();
    tqUserInfo(const tqUserInfo& other);
    tqUserInfo& operator=(const tqUserInfo& other);
    ~tqUserInfo();

    // <member> with id, groupId, name, enable, userType, authenType, email,
    // description, space, useSpace, domain. userType is 1 for a user whose
    // domainId is not -1 (a domain user, whatever its name), 2 for a local
    // user named "audit" in any case, 0 for every other local user. Note
    // that a default-constructed user has domainId 0 and so counts as a
    // domain user here; a local user must carry -1.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// One user group with its users.
struct tqUserGroupInfo {
    int64_t accountId = 0;
    int64_t id = 0;
    cpp::lang::String name;
    cpp::lang::String description;
    bool isDefault = false;      // the account's default user group
    std::vector<tqUserInfo> users;

    tqUserGroupInfo();
    tqUserGroupInfo(const tqUserGroupInfo& other);
    tqUserGroupInfo& operator=(const tqUserGroupInfo& other);
    ~tqUserGroupInfo();

    // <group> with accountId, id, name, description, default, then each
    // user's <member> in list order.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// The figures of a user's home page.
struct tqUserHomeInfo {
    int64_t loginTime = 0;       // date value of the last log-in
    int64_t space = 0;           // quota in bytes; 0 = no quota of the user's own
    int64_t useSpace = 0;        // bytes in use
    int64_t clientCount = 0;

    tqUserHomeInfo();
    tqUserHomeInfo(const tqUserHomeInfo& other);
    tqUserHomeInfo& operator=(const tqUserHomeInfo& other);

    // <userHomeInfo> with userLoginTime (display date), userSpace (display
    // size, or the catalogue text "IDS_USER_SPACE_NULL" when space is 0),
    // userUseSpace (display size), userClientCount.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// One client a user can back up.
struct tqSourceClientMember {
    int64_t id = 0;
    int32_t status = 0;          // 1 online
    cpp::lang::String name;      // display name: "client (host)"

    tqSourceClientMember();
    tqSourceClientMember(const tqSourceClientMember& other);
    tqSourceClientMember& operator=(const tqSourceClientMember& other);
    ~tqSourceClientMember();

    // <member> with id (decimal text), name, status (decimal text).
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// Orders source-client members by name (exact, case-sensitive).
bool tqMemberNameLess(const tqSourceClientMember& a, const tqSourceClientMember& b);

// A client group (or cluster binding) with the clients a user can back up.
struct tqSourceClientGroup {
    int64_t id = 0;
    cpp::lang::String name;
    std::vector<tqSourceClientMember> members;

    tqSourceClientGroup();
    tqSourceClientGroup(const tqSourceClientGroup& other);
    tqSourceClientGroup& operator=(const tqSourceClientGroup& other);
    ~tqSourceClientGroup();

    // <group> with id (decimal text), name, then each member's <member>.
    // First sorts `members` in place by name (case-sensitive, ascending);
    // the order of members with equal names is unspecified. The record
    // keeps the sorted order.
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// One client in the home-page client tree.
struct tqAuthenClientInfo {
    cpp::lang::String id;        // the client id as decimal text
    int32_t status = 0;          // 1 online
    int32_t type = 0;
    int32_t authenClient = 0;    // type 2 only: 1 the user holds a binding row, 2 not; else 0
    int32_t isBind = 0;          // 1 when bound to the requesting user
    int64_t bindId = 0;          // the user the client is bound to; 0 = none
    cpp::lang::String name;

    tqAuthenClientInfo();
    tqAuthenClientInfo(const tqAuthenClientInfo& other);
    tqAuthenClientInfo& operator=(const tqAuthenClientInfo& other);
    ~tqAuthenClientInfo();

    // <member> with id, name, type, status, bindId, isBind, authenClient.
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// One client group of the home-page client tree.
struct tqAuthenClientGroup {
    cpp::lang::String id;        // the group id as text
    cpp::lang::String name;
    std::vector<tqAuthenClientInfo> members;

    tqAuthenClientGroup();
    tqAuthenClientGroup(const tqAuthenClientGroup& other);
    tqAuthenClientGroup& operator=(const tqAuthenClientGroup& other);
    ~tqAuthenClientGroup();

    // <group> with id, name, then each member's <member> in list order.
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// A user's mail-notification switches.
struct tqMailNotifyInfo {
    bool bakSuccess = true;      // mail on a successful backup
    bool bakError = true;        // mail on a failed backup

    tqMailNotifyInfo();
    tqMailNotifyInfo(const tqMailNotifyInfo& other);
    tqMailNotifyInfo& operator=(const tqMailNotifyInfo& other);

    // <mailNotify> with bakSuccess, bakError.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// A USB log-in key as the host hands it over for binding to a user. The PIN
// is stored as given and handed back as stored (the key's owner enters it);
// it never appears in a message or a log.
struct tqUsbKeyInfo {
    int64_t id = 0;              // the host's own value; not stored
    cpp::lang::String sn;        // serial number
    cpp::lang::String provider;
    cpp::lang::String pin;
};

// The result of a successful log-in. Has no XML form.
struct tqUserLogin {
    int64_t accountId = 0;
    int64_t userId = 0;
    cpp::lang::String loginCode; // the code the log-in stored for the user
    cpp::lang::String userName;
    cpp::lang::String email;
    int32_t authenType = 0;
    int32_t verifiedByDomain = 0; // 1 when the domain verified the password
};

// The users of one directory domain.
//
// An entry of `users` is either the user name alone (the plain list of an
// account's domains) or "name#memo#" (the list by user group).
struct tqDomainInfo {
    int64_t domainId = -1;       // -1 = none
    cpp::lang::String domain;
    cpp::lang::String group;     // user group of the listed users; empty in the plain list
    std::vector<cpp::lang::String> users;

    tqDomainInfo();
    tqDomainInfo(const tqDomainInfo& other);
    tqDomainInfo& operator=(const tqDomainInfo& other);
    ~tqDomainInfo();

    // <domainInfo> with domainId, domain, group, then for each entry of
    // `users` the pair user, description - the first and second pieces of
    // the entry split at "#" - with no element of their own; further pieces
    // are not written. An entry without "#" is written as user = the whole
    // entry and an empty description.
    //
    // Any cpp::lang::Exception raised while writing is replaced by a plain
    // cpp::lang::Exception whose message is the caught one's toString()
    // text (error id NO_MAPPED_ERROR_ID, no provider); what was written
    // stays written.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// Writes a domain list to a data stream: an int32 count, then per item the
// int64 domainId, the texts domain and group, an int32 count of users and
// each entry of `users` as stored. A stream failure reaches the caller.
void serialize(cpp::io::DataOutputStream* out, const std::vector<tqDomainInfo>& list);

// Reads what serialize wrote into `list`, which is emptied first. A stream
// failure (short or corrupt data) reaches the caller as the stream raised
// it; `list` then keeps the items completed before it, never a half-read
// one. A negative item or user count raises cpp::io::IOException
// (catalogue text "IDS_DOMAIN_LIST_BAD_COUNT").
void deserialize(cpp::io::DataInputStream* in, std::vector<tqDomainInfo>& list);
