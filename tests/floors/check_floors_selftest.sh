#!/usr/bin/env bash
# check_floors.sh on small trees: a clean one passes, each kind of breach fails.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

tree() {  # a clean tree: every floor including one below it
    rm -rf "$work/src" "$work/platform"
    mkdir -p "$work/src"/{core,schema,records,storage,jobs,clients,accounts,history,lifecycle}
    mkdir -p "$work/platform"/{corra/include/corra,relmap/include/relmap,relmap/src,vob/include/xpcom}
    echo '#include <vector>' >"$work/platform/corra/include/corra/string.h"
    echo '#include "corra/string.h"' >"$work/platform/relmap/include/relmap/sql.h"
    printf '#include "relmap/sql.h"\n#include "connection.h"\n#include <mysql.h>\n#include "../include/relmap/sql.h"\n' \
        >"$work/platform/relmap/src/sql.cpp"
    echo '#include <corra/string.h>' >"$work/platform/vob/include/xpcom/supports.h"
    printf '#include "relmap/sql.h"\n#include <xpcom/supports.h>\n' >"$work/src/schema/a.h"
    printf '#include "schema/a.h"\n#include "../schema/a.h"\n#include "a.h"\n' >"$work/src/core/a.cpp"
    echo '#include "core/a.h"' >"$work/src/records/a.h"
    echo '#include "records/a.h"' >"$work/src/storage/a.cpp"
    echo '#include "storage/a.h"' >"$work/src/jobs/a.cpp"
    echo '#include "jobs/cluster_jobs.h"' >"$work/src/clients/a.cpp"
    printf '#include "clients/a.h"\n#include "jobs/a.h"\n' >"$work/src/accounts/a.h"
    echo 'x = tqorm::tqDatabase::createInstance("mysql", text);' >"$work/src/history/a.cpp"
    echo '    Class* Class::createInstance(tqorm::tqDatabase* database) {' >"$work/src/core/manager_frame.h"
    echo '#include "accounts/a.h"' >"$work/src/lifecycle/a.cpp"
    echo '#include "accounts/life_cycle.h"' >"$work/src/lifecycle/life_cycle.h"
    echo '#include "accounts/life_cycle.h"' >"$work/src/accounts/b.cpp"
    # Steps headers: included by sources and by each other, never installed.
    printf '#include "jobs/job_manager.h"\n#include "storage/a_steps.h"\n' >"$work/src/jobs/job_steps.h"
    echo '#include "jobs/job_steps.h"' >"$work/src/jobs/b.cpp"
    echo '#include "jobs/job_steps.h"' >"$work/src/accounts/c.cpp"
}

expect() {  # expect WHAT STATUS: runs the check on the tree
    local what=$1 want=$2 got
    bash "$here/check_floors.sh" "$work/src" >"$work/out" 2>&1
    got=$?
    if [[ $got != "$want" ]]; then
        echo "FAILED: $what: exit $got, expected $want"; cat "$work/out"; status=1
    else
        echo "ok: $what"
    fi
}

tree; expect "a clean tree" 0
cases=(
    "core/b.cpp|#include \"accounts/user_manager.h\"|the bottom includes a manager"
    "records/b.h|#include \"history/log_manager.h\"|records include a manager"
    "schema/b.h|#include \"lifecycle/life_cycle.h\"|the schema includes the life cycle"
    "clients/b.cpp|#include \"accounts/account_manager.h\"|clients include accounts"
    "storage/b.cpp|#include \"jobs/job_manager.h\"|storage includes jobs"
    "jobs/b.h|  #  include \"clients/a.h\"|an include written with blanks"
    "jobs/b.cpp|    tqMediaDBManager::createInstance(_database);|a manager creates another's singleton"
    "history/b.cpp|tqLogDBManager::createInstance (db);|a singleton created with a blank before the call"
    "records/b.h|#include \"lifecycle/life_cycle.h\"|records include the life-cycle header"
    "schema/user_tables.h|#include \"core/settings.h\"|the schema includes core"
    "schema/b.cpp|#include \"records/a.h\"|the schema includes records"
    "core/library.cpp|#include \"records/rt_job_records.h\"|core includes records"
    "accounts/accounts.cpp|#include \"lifecycle/life_cycle.h\"|the account manager includes the life cycle"
    "accounts/users.cpp|#include \"lifecycle/life_cycle.h\"|the user manager includes the life cycle"
    "history/b.cpp|#include \"lifecycle/life_cycle.h\"|history includes the life cycle"
    "jobs/job_manager.h|#include \"jobs/job_steps.h\"|an installed header includes a steps header"
    "lifecycle/life_cycle.h| # include \"accounts/user_steps.h\"|the life-cycle header includes a steps header"
    "accounts/user_manager.h|#include <accounts/user_steps.h>|an installed header includes a steps header in angle brackets"
    "jobs/b.cpp|#include <clients/a.h>|an include in angle brackets"
    "jobs/b.cpp|#include\"clients/a.h\"|an include without a blank"
    $'jobs/b.cpp|#\tinclude\t<clients/a.h>|an include written with tabs'
    "core/b.cpp|#include \"accounts/a.h\"  // for the users|an include with a comment after it"
    "core/b.cpp|#include \"../accounts/a.h\"|an include by a path relative to the file"
    "records/b.h|#include \"./../jobs/../history/log_manager.h\"|a relative path through other folders"
    "platform/relmap/src/b.cpp|#include \"core/queries.h\"|the platform includes core"
    "platform/corra/include/corra/b.h|#include <schema/a.h>|a platform header includes the schema"
    "platform/relmap/src/b.cpp|#include \"../../../src/records/a.h\"|the platform reaches src/ by a relative path"
)
for c in "${cases[@]}"; do
    IFS='|' read -r file text what <<<"$c"
    # A case's file is one of src/ unless it names the platform.
    [[ $file == platform/* ]] || file=src/$file
    tree; printf '%s\n' "$text" >"$work/$file"; expect "$what" 1
done
exit $status
