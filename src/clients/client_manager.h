// Backup clients, client groups and users' clients.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"

struct tqClientInfoForDB;
struct tqClientInfo;
struct tqClientGroupInfo;
struct tqInstalledClient;
struct tqClientInTree;
struct tqClientGroupInTree;
struct tqAuthenClientGroup;

// Moves of clients between groups as the console sends them: each pair is
// (target group id in decimal, host id list of the clients, "3,5").
using tqClientGroupMoves = std::vector<std::pair<cpp::lang::String, cpp::lang::String>>;

class tqClientDBManager {
    TQ_MANAGER_FRAME(tqClientDBManager);

    // Registration and state. A client is known within its account by its
    // machine code; rows are never removed (f_deleted 1 marks a deleted
    // client, whose name is then the catalogue's deleted-name text).

    // Registers the reporting agent under the account named `accountName`
    // and marks it on line. A client unknown to the account is inserted into
    // the account's default group with the host name as display name and
    // priority 0; a known one gets its reported type, OS type, host name,
    // address and version (a deleted one also comes back live, with the host
    // name as display name) and keeps group, priority, agent kinds, bindings
    // and, when live, its display name. When a known client's type changes
    // from 2 to another, or from another to 2, the binding flag of all its
    // t_user_client rows becomes 1 or 0. `isNew` is set to true for a new or
    // revived client and never set to false: the caller clears it first.
    // Registrations of one machine at once store one row: one inserts it
    // (and is told isNew), the others find it and update it.
    // All or nothing. No such account raises as tqGetAccountId; an account
    // without a default group raises "IDS_GET_DEFAULT_CLIENT_GROUP_ERROR" and
    // writes nothing; then a text longer than its column raises
    // "IDS_CLIENT_TEXT_TOO_LONG" and writes nothing; a failing statement
    // passes its tqorm::tqORMException on.
    void setClientOnline(int32_t type, int32_t osType, const cpp::lang::String& accountName,
                         const cpp::lang::String& machineCode, const cpp::lang::String& hostName,
                         const cpp::lang::String& ip, const cpp::lang::String& version, bool& isNew);
    // Marks off line every client with this machine code, in every account,
    // deleted ones included. A failing statement passes its
    // tqorm::tqORMException on.
    void setClientOffline(const cpp::lang::String& machineCode);
    // Marks every client of every account off line. Fails as setClientOffline.
    void setAllOffline();
    // Stores `time` as the last backup of the account's client with this
    // machine code. An unknown client changes nothing and is no error; a
    // failing statement passes its tqorm::tqORMException on.
    void updateLastBakTime(int64_t accountId, const cpp::lang::String& machineCode, int64_t time);
    // Sets priority, agent kinds and display name of the account's client
    // `clientId` (the name is not checked for uniqueness: ask isClientExist
    // first). No such client in the account, a name longer than its column,
    // or a failing statement raises "IDS_MANAGE_CLIENT_FAILED"; nothing
    // changes.
    void manageClient(int64_t accountId, int64_t clientId, int32_t priority, int32_t agentKinds,
                      const cpp::lang::String& name);
    // Whether the account has a client with this display name, deleted ones
    // included (their names are the deleted-name texts). A failing read gives
    // false.
    bool isClientExist(int64_t accountId, const cpp::lang::String& name);
    // Deletes the account's client `clientId`: its data sources in every
    // job, its rows of every user and its client logs in the account go,
    // and the row is kept, marked deleted, renamed to the deleted-name text
    // of its old name (cut to the column). Its row is locked before the rows
    // naming it go, so a registration or a rename of the client at the same
    // moment runs wholly before or after. All or nothing. No such client in
    // the account changes nothing and is no error; a failing statement
    // raises "IDS_DEL_CLIENT_ERROR" and changes nothing.
    void delClient(int64_t accountId, int64_t clientId);
    // The id of the account's default client group (the oldest when several
    // are marked). None, or a failing read, raises
    // "IDS_GET_DEFAULT_CLIENT_GROUP_ERROR".
    int64_t getDefaultGroup(int64_t accountId);

    // Client lookups. None of them tests f_deleted: a deleted client is found
    // like a live one. Where an account is given, a client or group of
    // another account counts as absent.

    // As tqGetClientId / tqGetClientName on the manager's database.
    int64_t getClientId(int64_t accountId, const cpp::lang::String& machineCode);
    cpp::lang::String getClientName(int64_t accountId, int64_t clientId);
    // The f_machine_code of the client `clientId`. No such client, or a
    // failing read, passes the tqorm::tqORMException on.
    cpp::lang::String getMachineCodeByClientId(int64_t clientId);
    // The f_machine_code of the client `clientId`. No such client, or a
    // failing read, raises "IDS_FIND_CLIENT_ERROR".
    cpp::lang::String getClientMac(int64_t clientId);
    // The f_priority of the account's client `clientId`. No such client in
    // the account, or a failing read, raises "IDS_FIND_CLIENT_ERROR".
    int32_t getClientPriority(int64_t accountId, int64_t clientId);
    // The f_type of the client `clientId`. Raises as getClientMac.
    int32_t getClientType(int64_t clientId);
    // The f_os_type of the client `clientId`. Raises as getClientMac.
    int32_t getClientOsType(int64_t clientId);
    // The f_ver of the client `clientId`. Raises as getClientMac.
    cpp::lang::String getClientVer(int64_t clientId);
    // The cluster binding of the account's client `clientId` (0: none). No
    // such client in the account, or a failing read, passes the
    // tqorm::tqORMException on.
    int64_t getClientBindId(int64_t accountId, int64_t clientId);
    // The name of the account's client group `groupId`. Raises as
    // getClientBindId.
    cpp::lang::String getGroupName(int64_t accountId, int64_t groupId);
    // Fills every member of `info` from the account's client `clientId`
    // (last backup and used space as stored: ticks and bytes). No such
    // client in the account, or a failing read, raises
    // "IDS_GET_CLIENT_INFO_ERROR" and leaves `info` as it was.
    void getClientInfo(int64_t accountId, int64_t clientId, tqClientInfoForDB& info);
    // As above, filling id, name, mac and type only.
    void getClientInfo(int64_t accountId, int64_t clientId, tqClientInfo& info);

    // Client groups. Every client is in one group of its account; each
    // account has one default group, which cannot be deleted. Client id
    // lists and moves are parsed whole before anything is written: a list
    // that is not decimal ids raises "IDS_UPDATE_CLIENT_GROUP_ERROR", a
    // target group id that is not a decimal number raises
    // cpp::lang::FormatException. Clients of another account in a list stay
    // where they are. The target of a move that names a client must be a
    // group of the account: another account's group and an id that names no
    // group are refused alike with "IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS",
    // checked in the write's transaction before anything is written (a move
    // with an empty list moves nothing and is not checked) and locked until
    // it commits; a group edited, deleted or managed is locked so too. A
    // delete of a group and a write that names it at the same moment so run
    // one after the other: no client is left in a deleted group, and the
    // later one is refused as for no such group.

    // Adds a group (its name must be new in the account) and moves the
    // listed clients into it, then applies `moves` in order. All or nothing.
    // Returns the new group's id. Raises as tqInsertClientGroup and
    // tqAssignClientGroups; the move targets are checked before the group
    // is inserted, so one that is not yet a group of the account raises
    // "IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS" and nothing is inserted.
    int64_t addGroup(int64_t accountId, const cpp::lang::String& name, const cpp::lang::String& description,
                     const cpp::lang::String& clientIdList, const tqClientGroupMoves& moves);
    // Renames the account's group `groupId` (the default group too; the name
    // is not checked for uniqueness), sets its description, then moves
    // clients as addGroup. All or nothing. No such group in the account, or
    // a move target that is not a group of the account, raises
    // "IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS"; a name or description longer than
    // its column, or a failing update, "IDS_GROUP_NAME_WRONG".
    void editGroup(int64_t accountId, int64_t groupId, const cpp::lang::String& name,
                   const cpp::lang::String& description, const cpp::lang::String& clientIdList,
                   const tqClientGroupMoves& moves);
    // Moves every client of the account's group `groupId` (deleted ones
    // included) into the default group and deletes the group; returns the
    // default group's id. All or nothing. No default group raises
    // "IDS_GET_DEFAULT_CLIENT_GROUP_ERROR"; the default group given raises
    // "IDS_DEF_CLIENT_GROUP_DEL_ERROR"; no such group in the account
    // "IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS"; a failing move
    // "IDS_MOVE_CLIENT_TO_GROUP_ERROR"; a failing delete
    // "IDS_DEL_CLIENT_GROUP_ERROR". Nothing changes when it raises.
    int64_t delGroup(int64_t accountId, int64_t groupId);
    // Whether the account has a group of this name. A failing read gives
    // false.
    bool isGroupExist(int64_t accountId, const cpp::lang::String& name);
    // Fills id, name and description (empty for none) of the account's group
    // `groupId`. No such group in the account, or a failing read, raises
    // "IDS_GET_GROUP_INFO_ERROR" and leaves `info` as it was.
    void getGroupInfo(int64_t accountId, int64_t groupId, tqClientGroupInfo& info);
    // Gives every client of the account's group `groupId`, deleted ones
    // included, this priority and these agent kinds; the group row is not
    // changed. No such group in the account raises
    // "IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS"; a failing update
    // "IDS_MANAGE_CLIENT_GROUP_ERROR".
    void manageGroup(int64_t accountId, int64_t groupId, int32_t priority, int32_t agentKinds);

    // User bindings of clients. By client id, deleted clients included. The
    // user binding id is the id of the user the client is bound to (0:
    // none), so a user and a client are joined only when both exist and
    // belong to one account (tqLockUserAndClient, in the write's
    // transaction): otherwise no such user raises
    // "IDS_ACCOUNT_USER_NOT_EXITS", no client of the user's account (none at
    // all, or another account's) "IDS_FIND_CLIENT_ERROR", and nothing
    // changes. A failing statement passes its tqorm::tqORMException on.

    // Binds the client to the user `userBindId` (stores it as the client's
    // user binding id). Refused as above.
    void permitBind(int64_t userBindId, int64_t clientId);
    // Releases the binding `userBindId` of the client: its user binding id
    // becomes 0 only when it is `userBindId`. A client bound to another
    // user, or to none, and an unknown client change nothing and are no
    // error.
    void delBind(int64_t userBindId, int64_t clientId);
    // Marks the user's t_user_client rows of the client as bound. Refused as
    // above; for a user and a client of one account without such a row
    // nothing changes (no row is created) and it is no error.
    void updateBindStatus(int64_t userId, int64_t clientId);
    // The client's user binding id (0: none). No such client passes the
    // tqorm::tqORMException on.
    int64_t getExsitALBind(int64_t clientId);

    // Client selections. The lists hold the rows in key order.

    // Appends the f_account_id of every client with this machine code, of
    // any account, deleted ones included; the vector is not emptied first.
    // A failing select raises "IDS_GET_ACCOUNT_ID_ERROR" and appends nothing.
    void getAccountId(const cpp::lang::String& machineCode, std::vector<int64_t>& accountIds);
    // Name and last backup (every other member empty or 0) of each client of
    // the account that the user may see and that is not deleted: every such
    // client for the roles "system", "admin" and "audit" (the user's login
    // name, any case), else the clients bound to the user. The user is read
    // within the account: a user of another account, or no such user, passes
    // the tqorm::tqORMException of the read on. Fails as
    // getAllClientsForAllUser, or passes a failing select's
    // tqorm::tqORMException on; `clients` is emptied first and stays empty
    // when it raises.
    void getAllClientLastBak(int64_t accountId, int64_t userId, std::vector<tqClientInfoForDB>& clients);
    // Id, name, machine code and type of every client whose cluster binding
    // is `clusterBindId` (0: in no binding), of every account, deleted ones
    // included: an administrator's view across the accounts, for the server
    // itself, not for an account's console. `clients` is emptied first; a
    // failing select passes its tqorm::tqORMException on and leaves it
    // empty.
    void getSpareClients(int64_t clusterBindId, std::vector<tqClientInfo>& clients);
    // Host name and address of each client of the account that is not
    // deleted. `clients` is emptied first; a failing select raises
    // "IDS_GET_CLIENTS_MAP_ERROR" and leaves it empty.
    void getInstalledClients(int64_t accountId, std::vector<tqInstalledClient>& clients);
    // Each client of the account that is on line (f_status 1) and not
    // deleted, as a tree leaf. `clients` is emptied first; a failing select
    // passes its tqorm::tqORMException on and leaves it empty.
    void getOnlineClientIds(int64_t accountId, std::vector<tqClientInTree>& clients);
    // The machine code of the one client with this host name, looked for in
    // every account, deleted clients included (`hostName` is not changed).
    // Two or more such clients raise "IDS_CLIENTS_HOSTNAME_SAME_ERROR", none
    // "IDS_GET_CLIENTS_MACHINECODE_BY_HOSTNAME_ERROR"; a failing select
    // passes its tqorm::tqORMException on.
    cpp::lang::String getMacByHostName(cpp::lang::String& hostName);

    // Client trees. A tree has one node per client group of the account
    // (also the groups with no client on the page) and one page of at most
    // 50 of the account's clients that are not deleted, in name order (equal
    // names in key order), each under its group's node or, when its group
    // is none of the account's, under the first node (groups in key order).
    // `position` is the offset of the page's first client: it grows by one
    // per client placed, so a caller that starts at 0 and passes it back
    // gets every client once while the clients do not change. The result is
    // the number of the account's clients that are not deleted.
    //
    // The node vector is emptied first. A failing count raises
    // "IDS_GET_CLIENT_COUNT_ERROR" (no node, position unchanged). When the
    // groups cannot be read, or the account has none, the result comes with
    // no node and no client is read. A failing page select passes its
    // tqorm::tqORMException on: the nodes stay without members and the
    // position unchanged (a negative position fails so as well).

    // The console's client tree.
    int64_t getClients(int64_t accountId, int64_t& position, std::vector<tqClientGroupInTree>& nodes);
    // The same tree for the home page of the user `userId`: each member's
    // authenClient is 1 for a client of type 2 that the user is bound to (a
    // t_user_client row with f_bind 1), 2 for another client of type 2
    // (also when that row cannot be read, and for every client when the user
    // is not one of the account's), 0 for any other type; bindId and isBind
    // are always 0.
    int64_t getAllClientForHome(int64_t accountId, int64_t userId, int64_t& position,
                                std::vector<tqAuthenClientGroup>& nodes);
};

// The f_client_id of the client of account `accountId` with machine code
// `machineCode` (a deleted client included). No such client, or a failing
// read, raises "IDS_FIND_CLIENT_ERROR" (NO_MAPPED_ERROR_ID, no cause).
int64_t tqGetClientId(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& machineCode);

// The f_client_name of the client `clientId` of account `accountId` (a
// deleted client's name as stored). A client of another account counts as
// absent. Raises as tqGetClientId.
cpp::lang::String tqGetClientName(tqorm::tqDatabase* db, int64_t accountId, int64_t clientId);

// Client groups. Each runs inside the caller's transaction when there is one.

// Inserts a group of the account (not default) and returns its id. The
// account's row is locked before the name is checked, so in a caller's
// transaction two inserts of one name at once store one group. A name
// already used in the account raises "IDS_GROUP_EXIST"; a name or
// description longer than its column, or a failing statement,
// "IDS_ADD_CLIENT_GROUP_ERROR". Nothing is inserted when it raises.
int64_t tqInsertClientGroup(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& name,
                            const cpp::lang::String& description);

// Puts the account's clients of the host id list into group `groupId`, in
// one transaction; an empty list does nothing (the group is not read).
// Clients of another account stay where they are. A group id that names no
// group of the account (another account's group, or no group at all)
// raises "IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS"; a bad list or a failing
// statement "IDS_UPDATE_CLIENT_GROUP_ERROR"; nothing moves then.
void tqMoveClientsToGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId,
                          const cpp::lang::String& clientIdList);

// tqMoveClientsToGroup for `clientIdList` into `groupId`, then for each
// pair of `moves` in order (a client named again ends in the later group).
// Every list and target id is parsed before the first move: a bad list
// raises "IDS_UPDATE_CLIENT_GROUP_ERROR", a target id that is not a decimal
// number cpp::lang::FormatException. Then every target of a non-empty list
// is checked before the first move: one that names no group of the account
// raises "IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS". All or nothing.
void tqAssignClientGroups(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId,
                          const cpp::lang::String& clientIdList, const tqClientGroupMoves& moves);

// Creates the account's default client group, named and described by the
// catalogue text "IDS_DEFAULT_CLIENT_GROUP" (cut to the columns), and
// returns its id. All or nothing. A group of that name in the account
// raises "IDS_GROUP_EXIST"; a failing insert "IDS_ADD_CLIENT_GROUP_ERROR",
// a failing read-back "IDS_GET_CLIENT_GROUP_ERROR", a failing marking
// "IDS_CREATE_DEFAULT_CLIENT_GROUP_ERROR".
int64_t tqCreateDefaultClientGroup(tqorm::tqDatabase* db, int64_t accountId);

// Client counts and names.

// The number of the account's clients that are not deleted. A failing count
// raises "IDS_GET_CLIENT_COUNT_ERROR".
int64_t tqGetClientCount(tqorm::tqDatabase* db, int64_t accountId);

// The number of t_user_client rows of the user, bound or not; the account id
// takes no part. A failing count raises "IDS_GET_CLIENT_COUNT_ERROR".
int64_t tqGetUserClientCount(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);

// The names of the clients of a host id list ("3,5"), joined by ", " in
// key order, each client once, any account, deleted
// ones included; empty for an empty list (nothing is read). A list that is
// not decimal ids, or a failing select, raises "IDS_GET_CLIENT_NAME_ERROR".
cpp::lang::String tqGetClientNames(tqorm::tqDatabase* db, const cpp::lang::String& clientIdList);

// Client trees.

// The nodes of the account's client groups, in key order, without members,
// replacing what `nodes` held. A failing select leaves `nodes` empty and
// raises nothing.
void tqLoadClientGroupNodes(tqorm::tqDatabase* db, int64_t accountId, std::vector<tqClientGroupInTree>& nodes);
// As tqLoadClientGroupNodes, for the home page's nodes (ids as decimal text).
void tqLoadAuthenClientGroups(tqorm::tqDatabase* db, int64_t accountId, std::vector<tqAuthenClientGroup>& nodes);

// The node that receives a client of group `groupId`: the first whose id is
// the group's, else the first node; null only when `nodes` is empty. The
// home page's node ids are texts, matched against the group id's decimal
// text as a whole.
tqClientGroupInTree* tqFindClientGroupNode(int64_t groupId, std::vector<tqClientGroupInTree>& nodes);
tqAuthenClientGroup* tqFindAuthenClientGroupNode(int64_t groupId, std::vector<tqAuthenClientGroup>& nodes);

// The check of a write that joins the user `userId` and the client
// `clientId` (a deleted client included): when both exist and belong to one
// account, locks their two rows until the transaction ends (run it first in
// the write's transaction) and returns the account's id. No such user raises
// "IDS_ACCOUNT_USER_NOT_EXITS"; no client of the user's account (none at
// all, or a client of another account) "IDS_FIND_CLIENT_ERROR"; a failing
// read passes its tqorm::tqORMException on. Writes nothing.
int64_t tqLockUserAndClient(tqorm::tqDatabase* db, int64_t userId, int64_t clientId);

// Whether the user, a user of the account, has a t_user_client row of the
// client with f_bind 1; a user of another account (or none) is bound to
// nothing. A failing read gives false.
bool tqIsClientBoundToUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, int64_t clientId);
