// The share grants of storage devices: which folders of a device (a row of
// t_nas_device, named by its machine code) are shared with which users
// (t_user_share_list) and user groups (t_group_share_list), each grant with a
// share name, a share path and a rights value stored as given.
//
// Devices are found by machine code, and the users and groups a grant names
// by name alone (the first row with the name). The errors an operation
// raises: a device that no row has, or a failing lookup of it, raises
// "IDS_SPECIAL_DEVICE_NOT_EXIST" before anything is written; a user or group
// "IDS_SPECIAL_USER_NOT_EXIST" / "IDS_SPECIAL_USER_GROUP_NOT_EXIST" (the
// library's errors: catalogue text, NO_MAPPED_ERROR_ID, no cause). Every
// other failure passes on (the mapping layer's tqorm::tqORMException).
//
// Every write is all or nothing: whatever fails, no grant of the call is
// written and none is removed.
#pragma once

#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "records/share_records.h"

class tqShareDBManager {
    TQ_MANAGER_FRAME(tqShareDBManager);

    // --- Grants ---

    // Replaces the grants of the folder `sharePath` of the device: every
    // user and group grant of that exact path goes, then each item of
    // `grants` becomes one grant with `shareName`, `sharePath` and the item's
    // rights, to the user group (isGroup) or the user the item names. Items
    // that name the same user twice give two grants. An item naming no user
    // or group raises its key, and nothing changes. With grants to write, a
    // share name or path longer than its column raises
    // "IDS_SHARE_TEXT_TOO_LONG" before anything is read or written; user
    // and group names only select (too long, they name no one).
    void editShareDir(const cpp::lang::String& machineCode, const cpp::lang::String& shareName,
                      const cpp::lang::String& sharePath, const std::vector<tqShareItem>& grants);

    // Removes every user and group grant of the device with the share name /
    // with exactly the share path.
    void delShareByName(const cpp::lang::String& machineCode, const cpp::lang::String& shareName);
    void delShareByPath(const cpp::lang::String& machineCode, const cpp::lang::String& sharePath);

    // Removes every user and group grant of the device for the folder
    // `prefix` and the folders below it: the path equal to the prefix, and
    // the paths that continue it after a separator ("/" or "\"). "/data"
    // removes "/data" and "/data/x" but keeps "/data2". A prefix that ends in
    // a separator (or is empty) removes every path that begins with it. The
    // prefix is taken literally: "%" and "_" match only themselves.
    void delShareByPathPrefix(const cpp::lang::String& machineCode, const cpp::lang::String& prefix);

    // --- Lists ---

    // Empties `shares`, then fills it with the shares the user `userName`
    // reaches on the device: the user's own grants, then those of the user's
    // own group (the group its t_user row names) whose share name is not
    // listed yet; each list oldest grant first. A user whose
    // group row is missing raises "IDS_SPECIAL_USER_GROUP_NOT_EXIST" with
    // the user's own grants already listed; a failing select passes on with
    // what was listed before it.
    void getShareList(const cpp::lang::String& machineCode, const cpp::lang::String& userName,
                      std::vector<tqShareInfo>& shares);
};
