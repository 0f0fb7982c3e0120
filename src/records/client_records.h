// Plain value records in which the library hands client data to its host:
// single clients, client groups, the client tree (groups with their
// clients), cluster bindings with their members, the clients of a job as
// the audit view sees them, and the generic two-level pick list.
//
// Every record is a value: copying copies every member (texts and lists
// deeply), so no member is shared between copies. Numbers default to 0,
// texts and lists to empty.
//
// The serializers write exactly one element - the record's own, with its
// nested values - at the writer's current position; the caller opens and
// closes whatever surrounds it. Every value is always written, members of a
// list in list order. The serializers catch nothing: an exception raised by
// the writer or by a display conversion (dates, byte counts, system names)
// reaches the caller unchanged, what was written stays written and the
// elements opened so far are left open. The writer must not be null.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/string.h"
#include "corra/xml.h"

// The client type (t_client.f_type, `type` of the records below, as the
// client's agent reports it) whose clients a user is authorised for only
// through a bound t_user_client row (f_bind 1), whatever the user's role.
// A client whose type changes across it has the binding flag of its user
// rows rewritten.
constexpr int32_t CLIENT_TYPE_BOUND = 2;

// One entry of a pick list: an identifier as text and its display text.
struct tqMemberInfo {
    cpp::lang::String id;
    cpp::lang::String name;

    tqMemberInfo();
    tqMemberInfo(const tqMemberInfo& other);
    tqMemberInfo& operator=(const tqMemberInfo& other);
    ~tqMemberInfo();

    // <member><id/><name/></member>
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// A client of an account that is not deleted: host name and address.
// Has no XML form.
struct tqInstalledClient {
    cpp::lang::String hostName;
    cpp::lang::String ip;

    tqInstalledClient();
    tqInstalledClient(const tqInstalledClient& other);
    tqInstalledClient& operator=(const tqInstalledClient& other);
    ~tqInstalledClient();
};

// One backup client with its last backup and the space its backups use.
struct tqClientInfoForDB {
    int64_t id = 0;
    cpp::lang::String name;
    cpp::lang::String version;   // the agent's version
    cpp::lang::String hostName;
    cpp::lang::String mac;       // the client's machine code
    cpp::lang::String ip;
    int32_t type = 0;
    int32_t osType = 0;          // a cpp::system::OSVersion value
    int32_t status = 0;          // 1 online, 0 offline
    int32_t priority = 0;
    int32_t agentKinds = 0;      // bit set of the agent kinds installed
    int64_t usedSpace = 0;       // bytes used by the client's backups
    int64_t lastBak = 0;         // date value of the last backup

    tqClientInfoForDB();
    tqClientInfoForDB(const tqClientInfoForDB& other);
    tqClientInfoForDB& operator=(const tqClientInfoForDB& other);
    ~tqClientInfoForDB();

    // <client> with id, name, status, type, priority, lastBak (display
    // date), usedSpace (display size), version, hostName, osType (the
    // system's display name), mac, ip, agentKinds.
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// One client of a cluster binding: tqClientInfoForDB without the last
// backup and the used space.
struct tqClientInfoForBind {
    int64_t id = 0;
    cpp::lang::String name;
    cpp::lang::String version;
    cpp::lang::String hostName;
    cpp::lang::String mac;
    cpp::lang::String ip;
    int32_t type = 0;
    int32_t osType = 0;
    int32_t status = 0;
    int32_t priority = 0;
    int32_t agentKinds = 0;

    tqClientInfoForBind();
    tqClientInfoForBind(const tqClientInfoForBind& other);
    tqClientInfoForBind& operator=(const tqClientInfoForBind& other);
    ~tqClientInfoForBind();

    // As tqClientInfoForDB::serialize without lastBak and usedSpace.
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// One client group.
struct tqClientGroupInfo {
    int64_t id = 0;
    cpp::lang::String name;
    cpp::lang::String description;

    tqClientGroupInfo();
    tqClientGroupInfo(const tqClientGroupInfo& other);
    tqClientGroupInfo& operator=(const tqClientGroupInfo& other);
    ~tqClientGroupInfo();

    // <group><id/><name/><description/></group>
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// One client as a leaf of the client tree.
struct tqClientInTree {
    int64_t id = 0;
    int32_t type = 0;
    int32_t status = 0;          // 1 online, 0 offline
    cpp::lang::String name;
    cpp::lang::String hostName;
    int64_t lastBak = 0;         // date value of the last backup
    int64_t usedSpace = 0;       // bytes

    tqClientInTree();
    tqClientInTree(const tqClientInTree& other);
    tqClientInTree& operator=(const tqClientInTree& other);
    ~tqClientInTree();

    // <member> with id, type, status, name, hostName, lastBak (display
    // date), usedSpace (display size).
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// One node of the client tree: a client group with its clients.
struct tqClientGroupInTree {
    int64_t id = 0;
    cpp::lang::String name;
    std::vector<tqClientInTree> members;

    tqClientGroupInTree();
    tqClientGroupInTree(const tqClientGroupInTree& other);
    tqClientGroupInTree& operator=(const tqClientGroupInTree& other);
    ~tqClientGroupInTree();

    // <group> with id, name, then each member's <member>.
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// One client as a member of a cluster binding.
struct tqClientInTreeForBind {
    int64_t id = 0;
    int32_t type = 0;
    int32_t status = 0;
    cpp::lang::String name;
    cpp::lang::String hostName;

    tqClientInTreeForBind();
    tqClientInTreeForBind(const tqClientInTreeForBind& other);
    tqClientInTreeForBind& operator=(const tqClientInTreeForBind& other);
    ~tqClientInTreeForBind();

    // <member> with id, type, status, name, hostName.
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// One cluster binding.
struct tqClientBindInfo {
    int64_t id = 0;
    int64_t bindType = 0;
    cpp::lang::String name;
    cpp::lang::String description;

    tqClientBindInfo();
    tqClientBindInfo(const tqClientBindInfo& other);
    tqClientBindInfo& operator=(const tqClientBindInfo& other);
    ~tqClientBindInfo();

    // <group> with id, bindType (64-bit), name, description.
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// One node of the binding tree: a cluster binding with its clients.
struct tqClientBindInTree {
    int64_t id = 0;
    cpp::lang::String name;
    int32_t bindType = 0;
    std::vector<tqClientInTreeForBind> members;

    tqClientBindInTree();
    tqClientBindInTree(const tqClientBindInTree& other);
    tqClientBindInTree& operator=(const tqClientBindInTree& other);
    ~tqClientBindInTree();

    // <group> with id, name, bindType (32-bit), then each member's <member>.
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// One client of a job in the audit view. Has no XML form.
struct tqClientInfoForAudit {
    int64_t id = 0;              // 0 when the job's client is no longer known
    cpp::lang::String name;
    cpp::lang::String mac;
    int32_t type = 0;
    int32_t isBind = 0;          // 1 when the client counts as bound to the user

    tqClientInfoForAudit();
    tqClientInfoForAudit(const tqClientInfoForAudit& other);
    tqClientInfoForAudit& operator=(const tqClientInfoForAudit& other);
    ~tqClientInfoForAudit();
};

// One group of a two-level pick list.
struct tqGroupInfo {
    cpp::lang::String id;
    cpp::lang::String name;
    std::vector<tqMemberInfo> members;

    tqGroupInfo();
    tqGroupInfo(const tqGroupInfo& other);
    tqGroupInfo& operator=(const tqGroupInfo& other);
    ~tqGroupInfo();

    // <group> with id, name, then each member's <member>.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// A page of a pick list: <groups> with maxIndex and curIndex exactly as
// passed, then each group's <group> in vector order.
void serialize(cpp::xml::XmlTextWriter* writer, int64_t maxIndex, int64_t curIndex,
               const std::vector<tqGroupInfo>& groups);
