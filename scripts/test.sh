#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test against a private
# MariaDB server that the test run starts and stops itself.
#   scripts/test.sh              build in build/, run the tests
#   scripts/test.sh --sanitize   the same with AddressSanitizer and
#                                UndefinedBehaviorSanitizer, in build-sanitize/
#   scripts/test.sh --cluster    build in build/ (as the plain run does, so
#                                after it nothing is rebuilt) and run every
#                                database test on a three-node Galera cluster
#                                behind HAProxy (scripts/cluster.sh, data in
#                                build/cluster), plus the node-loss test. A
#                                cluster already running there is used as it
#                                is and left running; otherwise the run starts
#                                one and stops it after.
#   -j N (with any of them)      N jobs for the build and the test run
#                                (default: KELVO_JOBS, else the number of
#                                processors)
# KELVO_BUILD_DIR, when set, names the build directory instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=build_lib.sh
. "$root/scripts/build_lib.sh"

build_args "$0 [--sanitize | --cluster] [-j N]" --sanitize --cluster -- "$@"
mode=${flag#--}
mode=${mode:-plain}

build="${KELVO_BUILD_DIR:-$root/build}"
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "$mode" = sanitize ]; then
  build="${KELVO_BUILD_DIR:-$root/build-sanitize}"
  flags=(-DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi

# Installing the packages and configuring take several seconds before
# anything else is said.
echo "test.sh: configuring the build in ${build#"$root"/}/, then building with $jobs jobs ..."
if [ "$mode" = cluster ]; then
  bash "$root/scripts/deps.sh" --cluster
else
  bash "$root/scripts/deps.sh"
fi
build_tree "$build" "$root" "$jobs" "${flags[@]}"
cd "$build"
if [ "$mode" != cluster ]; then
  # ctest shows a test's output only when it fails (ctest -V shows it as it
  # comes), so the longest test says nothing for a minute or more.
  if [ "$mode" = plain ]; then
    echo "test.sh: running the tests with $jobs jobs; the longest, install, takes a minute or more ..."
  else
    echo "test.sh: running the tests with $jobs jobs ..."
  fi
  ctest --output-on-failure -j "$jobs"
  exit 0
fi

# The cluster's tests exist only in the "Cluster" test configuration and
# carry the label "cluster"; the fixture "cluster" starts and stops it.
keep=()
if bash "$root/scripts/cluster.sh" status "$build/cluster" >/dev/null 2>&1; then
  echo "test.sh: using the cluster running in $build/cluster; it stays running"
  keep=(-FA '^cluster$')
fi
ctest -C Cluster -L cluster "${keep[@]}" --output-on-failure -j "$jobs"
# The node-loss test's figures (failed statements, stall, rows checked).
grep -h '^node loss:' Testing/Temporary/LastTest*.log 2>/dev/null | tail -n 1 || true
