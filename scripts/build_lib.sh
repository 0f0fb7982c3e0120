# shellcheck shell=bash
# Sourced by the scripts that build this project (test.sh, and demo.sh and
# bench.sh through private_db.sh): the job count and the build itself.
# Defines functions only.

# Prints the job count of a build and a test run: $1 when it is given and not
# empty (the script's -j), else KELVO_JOBS, else the number of processors. A
# count that is not a positive number ends the calling script with status 2.
build_jobs() {
    local jobs=${1:-${KELVO_JOBS:-}}
    [ -n "$jobs" ] || jobs=$(nproc 2>/dev/null || echo 2)
    if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
        echo "$(basename "$0"): the job count must be a positive number, not '$jobs'" >&2
        exit 2
    fi
    echo "$jobs"
}

# Prints "usage: $1" and ends the calling script with status 2.
build_usage() {
    echo "usage: $1" >&2
    exit 2
}

# Takes -j N or -jN out of a script's arguments, wherever it stands:
# build_jobs_arg USAGE "$@". Sets `jobs` (build_jobs's count) and the array
# `rest` (the other arguments, in their order), for a script that hands them
# on. A -j without its count prints "usage: USAGE" and ends the calling
# script with status 2.
build_jobs_arg() {
    local usage=$1
    shift
    jobs="" rest=()
    while [ $# -gt 0 ]; do
        case $1 in
            -j) [ $# -ge 2 ] || build_usage "$usage"; jobs=$2; shift ;;
            -j*) jobs=${1#-j} ;;
            *) rest+=("$1") ;;
        esac
        shift
    done
    jobs=$(build_jobs "$jobs")
}

# Reads a building script's arguments: build_args USAGE FLAG... -- "$@".
# Takes -j N or -jN, and at most one of the FLAGs (e.g. --sanitize); sets
# `jobs` (build_jobs's count) and `flag` (the flag given, or empty). Anything
# else prints "usage: USAGE" and ends the calling script with status 2.
build_args() {
    local usage=$1 flags=() a
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        flags+=("$1")
        shift
    done
    [ $# -eq 0 ] || shift
    build_jobs_arg "$usage" "$@"
    flag=""
    for a in "${rest[@]}"; do
        { [ -z "$flag" ] && [[ " ${flags[*]} " == *" $a "* ]]; } || build_usage "$usage"
        flag=$a
    done
}

# Configures the build directory $1 from the source tree $2 with the CMake
# arguments up to "--" (only CMake's warnings and errors, and its last three
# lines, are shown), then builds it with $3 jobs, showing CMake's progress;
# the arguments after "--" go to `cmake --build`, e.g. --target NAME.
build_tree() {
    local build=$1 source=$2 jobs=$3
    shift 3
    local configure=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        configure+=("$1")
        shift
    done
    [ $# -eq 0 ] || shift
    cmake -S "$source" -B "$build" --log-level=WARNING "${configure[@]}"
    cmake --build "$build" -j "$jobs" "$@"
}
