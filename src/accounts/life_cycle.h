// Life-cycle functions: what an account or a user gets when it is created
// and leaves behind when it is removed. Each step is a service of the area
// that owns the rows; the first step that raises ends the function, its
// error reaches the caller unchanged, and the steps done before stay done
// unless the caller runs the function inside its own tqTransaction.
//
// The unit lives with the account and user managers, which run these
// functions: its source calls into the accounts area and the areas below it
// (clients, jobs, storage). Hosts include it as lifecycle/life_cycle.h.
#pragma once

#include <cstdint>

namespace tqorm {
class tqDatabase;
}

// Gives a new account its default user group (tqCreateDefaultUserGroup),
// default client group (tqCreateDefaultClientGroup) and default strategy
// group (tqCreateDefaultStrategyGroup), in that order, all or nothing
// (inside the caller's transaction when there is one). An account that has
// a default user group already fails in the first step
// ("IDS_DEFAULT_USER_GROUP_EXISTS") and gets no other group; each creator
// raises its own key.
void tqInitAccount(tqorm::tqDatabase* db, int64_t accountId);

// The same for an account of a NAS deployment: its default user group
// alone (tqCreateDefaultUserGroupForNas).
void tqInitAccountForNas(tqorm::tqDatabase* db, int64_t accountId);

// Clears what an account leaves behind: its speed windows
// (tqClearTimeSpeeds; "IDS_CLEAR_SETTING_ERROR" when that fails; an account
// without windows is no failure).
void tqRemoveAccount(tqorm::tqDatabase* db, int64_t accountId);

// Gives a new user its default job group, CDP job group and tape job group,
// in that order, all or nothing (inside the caller's transaction when there
// is one). A kind the user already has a default group of is skipped, so a
// repeated call leaves one set of default groups. A userId that is not a
// user of the account raises "IDS_JOB_USER_NOT_IN_ACCOUNT" and writes
// nothing. A failing lookup raises the mapping exception; each creator
// raises its own key.
void tqInitUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);

// Clears what a user leaves behind: its USB key (tqClearUserUsbKey). Called
// while the user's row still exists.
void tqRemoveUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);
