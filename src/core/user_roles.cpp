#include "core/user_roles.h"

using cpp::lang::String;

DEV_USER_TYPE tqGetUserRoleFlag(const String& userName) {
    // compareIgnoreCase compares whole texts, so a name that only begins
    // with one of the role names is a normal user.
    if (userName.compareIgnoreCase(String(u"system")) == 0) return DEV_USER_SYSTEM;
    if (userName.compareIgnoreCase(String(u"admin")) == 0) return DEV_USER_ADMIN;
    if (userName.compareIgnoreCase(String(u"audit")) == 0) return DEV_USER_AUDIT;
    return DEV_USER_NORMAL;
}
