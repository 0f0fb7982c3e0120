# shellcheck shell=bash disable=SC2154
# Steps shared by the scripts that run a program of this project against a
# private MariaDB server of its own (demo.sh, bench.sh). Sourced; it only
# defines functions. They read `root` (the source tree) and `build` (the
# build directory) from the caller, and stop the caller's script on the
# first failure under its `set -euo pipefail`.

# shellcheck source-path=SCRIPTDIR source=build_lib.sh
. "$root/scripts/build_lib.sh"

# What the scripts say about their own steps, after the script's name.
private_db_say() { echo "$(basename "$0" .sh): $*"; }

# Installs what the build needs, configures $build (RelWithDebInfo) and
# builds it with `jobs` jobs (the caller's -j; else as build_jobs says),
# showing the build's progress. Arguments go to `cmake --build`, e.g.
# --target NAME.
private_db_build() {
    local count
    count=$(build_jobs "${jobs:-}")
    # Configuring takes several seconds before CMake says anything.
    private_db_say "configuring the build in ${build#"$root"/}/, then building with $count jobs ..."
    bash "$root/scripts/deps.sh"
    build_tree "$build" "$root" "$count" -DCMAKE_BUILD_TYPE=RelWithDebInfo -- "$@"
}

# Starts the private server in directory $1 (created if missing), to be
# stopped when the calling script exits (this replaces its EXIT trap), and
# exports the server's connection settings and those of scripts/demo.env.
private_db_start() {
    private_db_dir=$1
    trap 'bash "$root/scripts/db.sh" stop "$private_db_dir"' EXIT
    # A first start initialises the data directory, which takes a while.
    private_db_say "starting the database server, data in ${private_db_dir#"$root"/} ..."
    # db.sh's own line names the directory by its full path; the line below
    # says the same relative to the source tree.
    bash "$root/scripts/db.sh" start "$private_db_dir" >/dev/null
    set -a
    # shellcheck disable=SC1091
    . "$private_db_dir/env"
    # shellcheck disable=SC1091
    . "$root/scripts/demo.env"
    set +a
    private_db_say "database server running on $KELVO_DB_HOST:$KELVO_DB_PORT, data in ${private_db_dir#"$root"/}"
}

# Creates database $1 (utf8mb4) on the server private_db_start started,
# unless it exists.
private_db_create() {
    echo "CREATE DATABASE IF NOT EXISTS $1 CHARACTER SET utf8mb4" | bash "$root/scripts/db.sh" sql "$private_db_dir"
    private_db_say "database $1 ready"
}
