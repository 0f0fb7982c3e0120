#!/usr/bin/env bash
# Builds what the demo runs (the libraries with their catalogues and
# vocabulary, and the sample host kelvo-host; not the tests or benchmarks)
# and runs the sample host against a private MariaDB server in .demo/, which
# it starts and stops itself.
#   scripts/demo.sh [-j N]   N build jobs (default: KELVO_JOBS, else the
#                            number of processors)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
# shellcheck source-path=SCRIPTDIR source=private_db.sh
. "$root/scripts/private_db.sh"

build_args "$0 [-j N]" -- "$@"

private_db_build --target kelvo-host
private_db_start "$root/.demo/db"

# The management database and console.config beside the library, as a
# deployment has them.
private_db_create tn_xim_1_3
cat >"$build/lib/console.config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<config><property name="version"><value>1.3</value></property><property name="dbServerPort"><value>$KELVO_DB_PORT</value></property><property name="dbServerIpAddress"><value>$KELVO_DB_HOST</value></property></config>
XML

# The host writes the history export (history.xml, history.txt) into its
# working directory: .demo/.
cd "$root/.demo"
"$build/bin/kelvo-host"
