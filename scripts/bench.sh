#!/usr/bin/env bash
# Runs the benchmarks against a private MariaDB server in build/benchdb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
# shellcheck source-path=SCRIPTDIR source=private_db.sh
. "$root/scripts/private_db.sh"

private_db_build --target relmap_bench
private_db_start "$build/benchdb"
private_db_create kelvo_bench
"$build/bin/relmap_bench" "$@"
