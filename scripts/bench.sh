#!/usr/bin/env bash
# Runs the benchmarks against a private MariaDB server in build/benchdb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
dbdir="$build/benchdb"

bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target relmap_bench >/dev/null

mkdir -p "$dbdir"
trap 'bash "$root/scripts/db.sh" stop "$dbdir"' EXIT
bash "$root/scripts/db.sh" start "$dbdir"
set -a
# shellcheck disable=SC1091
. "$dbdir/env"
# shellcheck disable=SC1091
. "$root/scripts/demo.env"
set +a
echo "CREATE DATABASE IF NOT EXISTS kelvo_bench CHARACTER SET utf8mb4" | bash "$root/scripts/db.sh" sql "$dbdir"
"$build/bin/relmap_bench" "$@"
