// Share grants of storage devices: replacing, removing and listing them.
#include "storage/share_manager.h"

#include <cstdint>
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/table_loading.h"
#include "core/transaction.h"
#include "relmap/relmap.h"
#include "schema/device_tables.h"
#include "schema/share_tables.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

TQ_MANAGER_FRAME_DEFINE(tqShareDBManager)

namespace {

using cpp::lang::String;

// --- Lookups ---

int64_t getDevIdByMachineCode(tqorm::tqDatabase* db, const String& machineCode) {
    tqorm::tqTNasDevice device(db);
    device.f_machine_code.setValue(machineCode);
    tqFindRow(device, u"IDS_SPECIAL_DEVICE_NOT_EXIST", tqCause::dropped);
    return device.f_device_id.getValue().int64Value;
}

// getDevIdByMachineCode for a step that replaces grants of the device: the
// device is found plainly, then its row read again by its key with a lock
// held until the caller's transaction ends, so that two replacements of one
// device's grants at once run one after the other (each removes what the
// one before it wrote), instead of both removing and then both inserting.
// Only the device's own row is locked: a locking read through the machine
// code's index would also lock the gaps beside it, where devices added at
// the same moment go.
int64_t lockDevIdByMachineCode(tqorm::tqDatabase* db, const String& machineCode) {
    const char16_t* const key = u"IDS_SPECIAL_DEVICE_NOT_EXIST";
    tqorm::tqTNasDevice found;
    tqorm::tqTNasDevice device(db);
    const tqorm::tqSelect select = tqSelectOf(found, {&found.f_device_id}, found.f_machine_code == machineCode);
    if (!tqStep(key, tqCause::dropped, [&] { return tqTryLockFoundRow(db, device, device.f_device_id, select); })) {
        throw tqCatalogueError(key);
    }
    return device.f_device_id.getValue().int64Value;
}

// The t_user row of `userName` (the first with the name).
void findUser(tqorm::tqTUser& user, const String& userName) {
    user.f_user.setValue(userName);
    tqFindRow(user, u"IDS_SPECIAL_USER_NOT_EXIST", tqCause::dropped);
}

int64_t getUserIdByUserName(tqorm::tqDatabase* db, const String& userName) {
    tqorm::tqTUser user(db);
    findUser(user, userName);
    return user.f_user_id.getValue().int64Value;
}

int64_t getUserGroupIdByGroupName(tqorm::tqDatabase* db, const String& groupName) {
    tqorm::tqTUserGroup group(db);
    group.f_group.setValue(groupName);
    tqFindRow(group, u"IDS_SPECIAL_USER_GROUP_NOT_EXIST", tqCause::dropped);
    return group.f_user_group_id.getValue().int64Value;
}

// --- Writes ---

// The share's name and path against their columns in both lists (an item
// writes to either); one that does not fit raises
// "IDS_SHARE_TEXT_TOO_LONG".
void requireShareFits(const String& shareName, const String& sharePath) {
    const tqorm::tqTUserShareList users;
    const tqorm::tqTGroupShareList groups;
    tqRequireFits({{shareName, users.f_share_name},
                   {sharePath, users.f_share_path},
                   {shareName, groups.f_share_name},
                   {sharePath, groups.f_share_path}},
                  u"IDS_SHARE_TEXT_TOO_LONG");
}

// One grant row of either list: `owner` is f_user_id or f_group_id. Gives
// the new grant's id.
template <class Grants>
int64_t insertGrant(Grants& grant, tqorm::tqField& owner, int64_t ownerId, int64_t devId, tqShareRightsFlag rights,
                    const String& shareName, const String& sharePath) {
    owner.setValue(ownerId);
    grant.f_dev_id.setValue(devId);
    grant.f_share_name.setValue(shareName);
    grant.f_share_path.setValue(sharePath);
    grant.f_share_rights.setValue(static_cast<int32_t>(rights));
    grant.insert();
    return grant.f_share_id.getValue().int64Value;
}

int64_t addUserShareInfo(tqorm::tqDatabase* db, int64_t devId, tqShareRightsFlag rights, const String& userName,
                         const String& shareName, const String& sharePath) {
    const int64_t userId = getUserIdByUserName(db, userName);
    tqorm::tqTUserShareList grant(db);
    return insertGrant(grant, grant.f_user_id, userId, devId, rights, shareName, sharePath);
}

int64_t addGroupShareInfo(tqorm::tqDatabase* db, int64_t devId, tqShareRightsFlag rights, const String& groupName,
                          const String& shareName, const String& sharePath) {
    const int64_t groupId = getUserGroupIdByGroupName(db, groupName);
    tqorm::tqTGroupShareList grant(db);
    return insertGrant(grant, grant.f_group_id, groupId, devId, rights, shareName, sharePath);
}

// Which grants of a device a removal takes.
enum class GrantMatch { SHARE_NAME, SHARE_PATH, PATH_PREFIX };

bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// The condition, over one list's columns, of the grants of device `devId`
// that `match` selects with `value`.
template <class Grants>
tqorm::tqRawExpr grantCondition(const Grants& grants, int64_t devId, GrantMatch match, const String& value) {
    const tqorm::tqRawExpr device = tqEquals(grants.f_dev_id, devId);
    switch (match) {
        case GrantMatch::SHARE_NAME:
            return tqorm::tqRawExpr(device && grants.f_share_name == value);
        case GrantMatch::SHARE_PATH:
            return tqorm::tqRawExpr(device && grants.f_share_path == value);
        case GrantMatch::PATH_PREFIX:
            break;
    }
    if (value.isEmpty() || isSeparator(value.charAt(value.getLength() - 1))) {
        return tqorm::tqRawExpr(device && tqorm::tqLike(grants.f_share_path, tqorm::tqEscapeLike(value) + u"%"));
    }
    // The folder itself and what lies below it, whichever separator the
    // paths use; a sibling that merely begins with the same characters stays.
    return tqorm::tqRawExpr(
        device && (grants.f_share_path == value ||
                   (tqorm::tqLike(grants.f_share_path, tqorm::tqEscapeLike(value + u"/") + u"%") ||
                    tqorm::tqLike(grants.f_share_path, tqorm::tqEscapeLike(value + u"\\") + u"%"))));
}

// The grants are found plainly and deleted by key: a delete over the
// device's index would lock every grant of the device it passes.
template <class Grants>
void deleteGrants(tqorm::tqDatabase* db, int64_t devId, GrantMatch match, const String& value) {
    Grants grants;
    tqDeleteFound(db, grants, grants.f_share_id, grantCondition(grants, devId, match, value));
}

// Removes the grants of one list at the path `sharePath` of device `devId`
// but those of `kept`, under the device's lock: the delete itself reads the
// device's grants of the path as they are now, which a plain read of the
// transaction, begun before the lock was granted, might not.
template <class Grants>
void deleteOtherGrants(tqorm::tqDatabase* db, int64_t devId, const String& sharePath,
                       const std::vector<int64_t>& kept) {
    const Grants grants;
    const tqorm::tqRawExpr atPath = grantCondition(grants, devId, GrantMatch::SHARE_PATH, sharePath);
    if (kept.empty()) {
        tqDeleteWhere(db, grants, atPath);
    } else {
        tqDeleteWhere(db, grants, atPath && !tqorm::tqIn(grants.f_share_id, tqorm::tqFormatIdList(kept)));
    }
}

// Removes the grants of both lists, group grants first; runs inside the
// caller's transaction when there is one.
void removeGrants(tqorm::tqDatabase* db, int64_t devId, GrantMatch match, const String& value) {
    tqRunTransaction(db, [&] {
        deleteGrants<tqorm::tqTGroupShareList>(db, devId, match, value);
        deleteGrants<tqorm::tqTUserShareList>(db, devId, match, value);
    });
}

// --- Reads ---

// Appends the grants of one list whose `owner` column holds `ownerId` on the
// device `devId`, oldest grant first.
template <class Grants>
void appendShares(tqorm::tqDatabase* db, Grants& columns, const tqorm::tqField& owner, int64_t ownerId,
                  int64_t devId, std::vector<tqShareInfo>& shares) {
    const tqorm::tqSelect select = tqSelectOf(columns, columns.fields,
                                              tqEquals(owner, ownerId) && tqEquals(columns.f_dev_id, devId),
                                              {tqAscending(columns.f_share_id)});
    const tqLoadedTables<Grants> rows = tqLoadTables<Grants>(db, select);
    for (const auto& row : rows) {
        tqShareInfo share;
        share.rights = static_cast<tqShareRightsFlag>(row->f_share_rights.getValue().intValue);
        share.shareName = row->f_share_name.getValue().text;
        share.sharePath = row->f_share_path.getValue().text;
        shares.push_back(share);
    }
}

// The user's own grants on the device.
void getUserShareList(tqorm::tqDatabase* db, int64_t devId, int64_t userId, std::vector<tqShareInfo>& shares) {
    tqorm::tqTUserShareList columns;
    appendShares(db, columns, columns.f_user_id, userId, devId, shares);
}

// The grants of the user group `groupId` on the device.
void getGroupShareList(tqorm::tqDatabase* db, int64_t devId, int64_t groupId, std::vector<tqShareInfo>& shares) {
    tqorm::tqTGroupShareList columns;
    appendShares(db, columns, columns.f_group_id, groupId, devId, shares);
}

bool listsShareName(const std::vector<tqShareInfo>& shares, const String& shareName) {
    for (const tqShareInfo& share : shares) {
        if (share.shareName.compare(shareName) == 0) return true;
    }
    return false;
}

}  // namespace

// --- Grants ---

void tqShareDBManager::editShareDir(const cpp::lang::String& machineCode, const cpp::lang::String& shareName,
                                    const cpp::lang::String& sharePath, const std::vector<tqShareItem>& grants) {
    // Without grants the call only removes: the path merely selects.
    if (!grants.empty()) requireShareFits(shareName, sharePath);
    // The new grants are inserted first, then every other grant of the path
    // removed. The removal locks the device's grants of the path and the gap
    // after them in their index, a gap that the grants of another device may
    // go into: removing first, two replacements on different devices at once
    // could each hold that gap and then wait to insert into it. Inserting
    // first, a replacement has nothing left to insert once it holds the gap,
    // so one that waits there for it is never waited for in turn.
    tqRunTransaction(_database, [&] {
        const int64_t devId = lockDevIdByMachineCode(_database, machineCode);
        std::vector<int64_t> userGrants, groupGrants;
        for (const tqShareItem& item : grants) {
            if (item.isGroup) {
                groupGrants.push_back(
                    addGroupShareInfo(_database, devId, item.rights, item.name, shareName, sharePath));
            } else {
                userGrants.push_back(addUserShareInfo(_database, devId, item.rights, item.name, shareName, sharePath));
            }
        }
        deleteOtherGrants<tqorm::tqTGroupShareList>(_database, devId, sharePath, groupGrants);
        deleteOtherGrants<tqorm::tqTUserShareList>(_database, devId, sharePath, userGrants);
    });
}

void tqShareDBManager::delShareByName(const cpp::lang::String& machineCode, const cpp::lang::String& shareName) {
    removeGrants(_database, getDevIdByMachineCode(_database, machineCode), GrantMatch::SHARE_NAME, shareName);
}

void tqShareDBManager::delShareByPath(const cpp::lang::String& machineCode, const cpp::lang::String& sharePath) {
    removeGrants(_database, getDevIdByMachineCode(_database, machineCode), GrantMatch::SHARE_PATH, sharePath);
}

void tqShareDBManager::delShareByPathPrefix(const cpp::lang::String& machineCode, const cpp::lang::String& prefix) {
    removeGrants(_database, getDevIdByMachineCode(_database, machineCode), GrantMatch::PATH_PREFIX, prefix);
}

// --- Lists ---

void tqShareDBManager::getShareList(const cpp::lang::String& machineCode, const cpp::lang::String& userName,
                                    std::vector<tqShareInfo>& shares) {
    shares.clear();
    const int64_t devId = getDevIdByMachineCode(_database, machineCode);
    tqorm::tqTUser user(_database);
    findUser(user, userName);
    getUserShareList(_database, devId, user.f_user_id.getValue().int64Value, shares);

    // The user's own group, by id: a group of the same name in another
    // account is another group.
    tqorm::tqTUserGroup group(_database);
    group.f_user_group_id.setValue(user.f_user_group_id.getValue().int64Value);
    tqGetRow(group, u"IDS_SPECIAL_USER_GROUP_NOT_EXIST", tqCause::dropped);
    std::vector<tqShareInfo> groupShares;
    getGroupShareList(_database, devId, group.f_user_group_id.getValue().int64Value, groupShares);
    // A user's own grant wins over a group grant of the same share name.
    for (const tqShareInfo& share : groupShares) {
        if (!listsShareName(shares, share.shareName)) shares.push_back(share);
    }
}
