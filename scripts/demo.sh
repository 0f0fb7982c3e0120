#!/usr/bin/env bash
# Runs the sample host against a private MariaDB server in .demo/, which it
# starts and stops itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
dbdir="$root/.demo/db"

bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

trap 'bash "$root/scripts/db.sh" stop "$dbdir"' EXIT
bash "$root/scripts/db.sh" start "$dbdir"
set -a
# shellcheck disable=SC1091
. "$dbdir/env"
set +a

"$build/bin/kelvo-host" "$build/lib"
