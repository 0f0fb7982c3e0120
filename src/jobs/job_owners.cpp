#include "jobs/job_owners.h"

#include "core/library.h"
#include "core/queries.h"
#include "relmap/relmap.h"
#include "schema/user_tables.h"

void tqRequireAccountUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqorm::tqTUser user;
    const tqorm::tqSelect select = tqSelectOf(
        user, {&user.f_user_id}, tqEquals(user.f_user_id, userId) && tqEquals(user.f_account_id, accountId));
    if (!tqTryReadRow(db, select)) throw tqCatalogueError(u"IDS_JOB_USER_NOT_IN_ACCOUNT");
}
