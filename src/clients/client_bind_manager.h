// Cluster bindings of clients: named, typed sets of an account's clients.
// A client is a member of the binding whose id its t_client row holds in
// f_cluster_bind_id (0: of none), so of at most one binding.
#pragma once

#include <cstdint>
#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"

struct tqClientBindInfo;
struct tqClientInfoForBind;
struct tqClientBindInTree;
struct tqClientGroupInTree;
struct tqClientInTreeForBind;

class tqClientBindDBManager {
    TQ_MANAGER_FRAME(tqClientBindDBManager);

    // Single bindings. A binding id the account does not have counts as
    // absent. Client id lists are host id lists ("3,5"; empty: no client),
    // parsed whole before anything is written: a list that is not decimal
    // ids raises "IDS_UPDATE_CLIENT_BIND_ERROR". Only the account's clients
    // in a list become members (deleted ones too); a client of another
    // binding of the account moves into this one.

    // Whether the account has a binding of this name. A failing read gives
    // false.
    bool isBindExist(int64_t accountId, const cpp::lang::String& name);
    // Creates a binding of the account with the listed clients as members
    // and returns its id. All or nothing. A name the account already uses
    // raises "IDS_BIND_EXIST"; a name or description too long for its
    // column, or a failing name test or insert, "IDS_ADD_CLIENT_BIND_ERROR";
    // a failing member update "IDS_UPDATE_CLIENT_BIND_ERROR".
    int64_t addBind(int64_t accountId, int32_t bindType, const cpp::lang::String& name,
                    const cpp::lang::String& description, const cpp::lang::String& clientIdList);
    // Sets name and description of the binding (the name is not tested
    // against the account's other bindings; type and account stay) and makes
    // the listed clients its members instead of the old ones. All or
    // nothing. No such binding raises "IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS"; a
    // name or description too long for its column, or a failing row update,
    // "IDS_EDIT_CLIENT_BIND_ERROR"; a failing release of the old members
    // passes its tqorm::tqORMException on; a failing member update raises
    // "IDS_UPDATE_CLIENT_BIND_ERROR".
    void editBind(int64_t accountId, int64_t bindId, const cpp::lang::String& name,
                  const cpp::lang::String& description, const cpp::lang::String& clientIdList);
    // Deletes the binding: the jobs made for it (tqDelClusterJobs, on this
    // manager's connection), then its memberships, then its row; returns
    // the name it had. All or nothing. No such binding raises
    // "IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS" and deletes no job; whatever the
    // job deletion raises passes on unchanged; a failing release of the
    // members raises "IDS_MOVE_CLIENT_TO_GROUP_ERROR", a failing row delete
    // "IDS_DEL_CLIENT_BIND_ERROR".
    cpp::lang::String delBind(int64_t accountId, int64_t bindId);
    // Fills id, type (widened with its sign), name and description (empty
    // for none) of the binding. No such binding, or a failing read, raises
    // "IDS_GET_BIND_INFO_ERROR" and leaves `info` as it was.
    void getBindInfo(int64_t accountId, int64_t bindId, tqClientBindInfo& info);
    // Fills every member of `info` from the account's client `clientId`,
    // member of a binding or not, deleted or not. No such client in the
    // account, or a failing read, raises "IDS_GET_CLIENT_INFO_ERROR" and
    // leaves `info` as it was.
    void getBindClientInfo(int64_t accountId, int64_t clientId, tqClientInfoForBind& info);
    // The binding's type / name. No such binding, or a failing read, raises
    // "IDS_GET_CLIENT_INFO_ERROR".
    int32_t getBindType(int64_t accountId, int64_t bindId);
    cpp::lang::String getBindName(int64_t accountId, int64_t bindId);

    // Lists and trees of bindings. The nodes are the account's bindings or
    // client groups in key order, also those that receive no client; a
    // client whose binding or group is none of the nodes' goes under the
    // first node. Clients come in name order, equal names in key order.
    //
    // The paged lists place at most 50 clients from `position`, which grows
    // by one per client placed, and return the number of clients of the
    // whole view; they empty the node vector first. A failing count raises
    // "IDS_GET_CLIENT_COUNT_ERROR" (no node, position unchanged). When the
    // nodes cannot be read, or there is none, the result comes with no node
    // and no client is read. A failing client select passes its
    // tqorm::tqORMException on, leaving the nodes without members and the
    // position unchanged (a negative position fails so as well).

    // The account's binding nodes with one page of its bound clients,
    // deleted ones included; the result counts them all.
    int64_t getClientBindList(int64_t accountId, int64_t& position, std::vector<tqClientBindInTree>& nodes);
    // The account's group nodes with one page of its clients in no binding
    // that are not deleted (lastBak and usedSpace 0); the result counts them.
    int64_t getUnBindClients(int64_t accountId, int64_t& position, std::vector<tqClientGroupInTree>& groups);
    // The account's group nodes with every member of the binding, deleted
    // ones included (lastBak and usedSpace 0). `groups` is emptied first;
    // with no group node nothing is read. A failing client select passes its
    // tqorm::tqORMException on.
    void getBindClients(int64_t accountId, int64_t bindId, std::vector<tqClientGroupInTree>& groups);
    // Appends every member of the binding, deleted ones included, to
    // `members` (not emptied first). A failing select passes its
    // tqorm::tqORMException on and appends nothing.
    void getBindMemberInfo(int64_t accountId, int64_t bindId, std::vector<tqClientInTreeForBind>& members);
};

// Single bindings. Each runs inside the caller's transaction when there is
// one.

// The name test and insert of addBind: inserts the account's binding and
// returns its id. The account's row is locked before the name is tested, so
// in a caller's transaction two inserts of one name at once store one. Raises as addBind ("IDS_BIND_EXIST",
// "IDS_ADD_CLIENT_BIND_ERROR"); nothing is inserted when it raises.
int64_t tqInsertBind(tqorm::tqDatabase* db, int64_t accountId, int32_t bindType, const cpp::lang::String& name,
                     const cpp::lang::String& description);
// Makes the account's clients of the host id list members of binding
// `bindId`, a binding of the account, in one statement; an empty list does
// nothing, and a binding that is not the account's (another account's, or
// an id that names no binding) receives no client, so its id is never
// stored. A bad list or a failing update raises
// "IDS_UPDATE_CLIENT_BIND_ERROR"; nothing changes then.
void tqAssignClientsToBind(tqorm::tqDatabase* db, int64_t accountId, int64_t bindId,
                           const cpp::lang::String& clientIdList);

// Lists of bindings.

// The number of the account's clients in some binding, deleted ones
// included / in no binding and not deleted. A failing count raises
// "IDS_GET_CLIENT_COUNT_ERROR".
int64_t tqGetBoundClientCount(tqorm::tqDatabase* db, int64_t accountId);
int64_t tqGetUnboundClientCount(tqorm::tqDatabase* db, int64_t accountId);
// The nodes of the account's bindings, in key order, without members,
// replacing what `nodes` held. A failing select leaves `nodes` empty and
// raises nothing.
void tqLoadBindNodes(tqorm::tqDatabase* db, int64_t accountId, std::vector<tqClientBindInTree>& nodes);
// The first node of binding `bindId`, else the first node; null only when
// `nodes` is empty.
tqClientBindInTree* tqFindBindNode(int64_t bindId, std::vector<tqClientBindInTree>& nodes);
