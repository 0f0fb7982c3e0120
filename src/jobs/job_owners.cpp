/*
 * Refuses a write unless the user row with the given user id also carries the given account id,
 * raising a catalogue error.
 */
#include "jobs/job_owners.h"

#include "core/account_lookups.h"
#include "core/library.h"
#include "schema/user_tables.h"

void tqRequireAccountUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqorm::tqTUser user;
    if (!tqIsAccountRow(db, user, user.f_user_id, user.f_account_id, userId, accountId)) {
        throw tqCatalogueError(u"IDS_JOB_USER_NOT_IN_ACCOUNT");
    }
}
