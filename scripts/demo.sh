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
# shellcheck disable=SC1091
. "$root/scripts/demo.env"
set +a

# The management database and console.config beside the library, as a
# deployment has them.
echo "CREATE DATABASE IF NOT EXISTS tn_xim_1_3 CHARACTER SET utf8mb4" | bash "$root/scripts/db.sh" sql "$dbdir"
cat >"$build/lib/console.config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<config><property name="version"><value>1.3</value></property><property name="dbServerPort"><value>$KELVO_DB_PORT</value></property><property name="dbServerIpAddress"><value>$KELVO_DB_HOST</value></property></config>
XML

"$build/bin/kelvo-host"
