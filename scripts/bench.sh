#!/usr/bin/env bash
# Runs the benchmarks against a private MariaDB server in build/benchdb,
# started for the run and stopped after it. Its data stays there for the
# next run (about 1 GB once --scale has run); `rm -rf build/benchdb`
# removes it.
#
# Without arguments (7 to 10 minutes) each benchmark is repeated, the
# repetitions of all of them interleaved in random order (so that a change
# in the machine's load touches the layer and the hand-written loop alike).
# A line on the standard error says as each run ends which benchmark ran
# how many iterations; the table of the runs follows near the end, then one
# line per pair: the layer's and the hand-written loop's median wall and CPU
# time per iteration and their ratios. Arguments replace those settings and
# go to the benchmark program as they are.
#
# --scale [SIZE...] runs the scale benchmark instead (bench/scale_bench.cpp)
# at the sizes given (default: 1 and 100; about 5 minutes, most of it at
# size 100) and prints its table; its answers at the first size are
# compared with bench/scale_answers.txt.
# KELVO_SCALE_REPEAT sets how often each request is timed (default 9);
# KELVO_SCALE_RECORD=1 records the answers at the first size in that file
# instead (do it on a build whose answers are known to be right).
#
# --concurrency [ARGS...] runs the concurrency benchmark instead
# (bench/concurrency_bench.cpp: 32 threads at once making the writes a
# crowd of requests makes, each of its own owner or name, then agents going
# off line among users granting themselves clients and among registrations,
# in calls per second with the lock conflicts, deadlocks and lock waits they
# met and the slowest call; about two minutes); ARGS (--threads N,
# --calls N, --repeat N, --only TEXT) go to it.
#
# -j N, anywhere among the arguments, sets the number of build jobs
# (default: KELVO_JOBS, else the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
# shellcheck source-path=SCRIPTDIR source=private_db.sh
. "$root/scripts/private_db.sh"

build_jobs_arg "$0 [-j N] [--scale [SIZE...] | --concurrency [ARGS...] | BENCHMARK-ARGS...]" "$@"
set -- "${rest[@]}"

if [ "${1:-}" = --scale ]; then
    shift
    said="running the scale benchmark (sizes: $*) ..."
    if [ $# -eq 0 ]; then
        set -- 1 100
        said="running the scale benchmark at sizes 1 and 100: about 5 minutes ..."
    fi
    private_db_build --target scale_bench
    private_db_start "$build/benchdb"
    private_db_say "$said"
    files=()
    for size in "$@"; do
        "$build/bin/scale_bench" --size "$size" --repeat "${KELVO_SCALE_REPEAT:-9}" --out "$build/scale-x$size.tsv"
        files+=("$build/scale-x$size.tsv")
    done
    if [ "${KELVO_SCALE_RECORD:-0}" = 1 ]; then
        "$build/bin/scale_bench" --record "${files[0]}" "$root/bench/scale_answers.txt"
    fi
    "$build/bin/scale_bench" --answers "$root/bench/scale_answers.txt" --report "${files[@]}"
    exit
fi

if [ "${1:-}" = --concurrency ]; then
    shift
    private_db_build --target concurrency_bench
    private_db_start "$build/benchdb"
    "$build/bin/concurrency_bench" "$@"
    exit
fi

if [ $# -eq 0 ]; then
    set -- --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
    said="running 4 benchmarks, 15 times each, interleaved: 7 to 10 minutes ..."
else
    said="running the benchmarks ..."
fi

private_db_build --target relmap_bench
private_db_start "$build/benchdb"
private_db_create kelvo_bench
private_db_say "$said"
"$build/bin/relmap_bench" "$@"
