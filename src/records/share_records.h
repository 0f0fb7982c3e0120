// The plain value record of a share granted to a user or a user group.
// Copying copies every member.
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
