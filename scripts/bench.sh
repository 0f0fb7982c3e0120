#!/usr/bin/env bash
# Runs the benchmarks against a private MariaDB server in build/benchdb.
# Without arguments each benchmark is repeated, the repetitions of all of
# them interleaved in random order (so that a change in the machine's load
# touches the layer and the hand-written loop alike), and the program ends
# with one line per pair: the layer's and the hand-written loop's median
# wall and CPU time per iteration and their ratios. Arguments replace those
# settings and go to the benchmark program as they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
# shellcheck source-path=SCRIPTDIR source=private_db.sh
. "$root/scripts/private_db.sh"

if [ $# -eq 0 ]; then
    set -- --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
fi

private_db_build --target relmap_bench
private_db_start "$build/benchdb"
private_db_create kelvo_bench
"$build/bin/relmap_bench" "$@"
