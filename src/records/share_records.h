// The plain value records of the shares of a storage device: a grant the
// host asks to write, and a share of a user's list. Copying copies every
// member.
#pragma once

#include <cstdint>

#include "corra/string.h"

// The rights of a share. The library gives its values no meaning: whatever
// a caller passes is stored and handed back unchanged.
enum tqShareRightsFlag : int32_t {};

// One share of a user or user group.
struct tqShareInfo {
    tqShareRightsFlag rights = tqShareRightsFlag(0);
    cpp::lang::String shareName;
    cpp::lang::String sharePath;
};

// One grant to write: the share is granted to the user group named `name`
// when isGroup is true, to the user named `name` when it is false.
struct tqShareItem {
    bool isGroup = false;
    tqShareRightsFlag rights = tqShareRightsFlag(0);
    cpp::lang::String name;
};
