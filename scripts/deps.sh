#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Idempotent: only what is missing is installed.
#   scripts/deps.sh            the build, the tests and the demo
#   scripts/deps.sh --cluster  also what scripts/cluster.sh runs: the Galera
#                              provider, HAProxy and rsync (state transfers)
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libmariadb-dev mariadb-server mariadb-client
  libexpat1-dev libssl-dev uuid-dev gettext libnspr4-dev
  dpkg-dev file lintian  # the Debian packages (cpack -G DEB) and the install test's checks
)
case "${1:-}" in
  --cluster) packages+=(galera-4 haproxy rsync) ;;
  "") ;;
  *) echo "usage: $0 [--cluster]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
# The server package must not start a system-wide server: the tests and the
# demo run their own private one.
policy=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
  policy=/usr/sbin/policy-rc.d
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod +x "$policy"
fi
cleanup() { [ -n "$policy" ] && $sudo rm -f "$policy"; return 0; }
trap cleanup EXIT

echo "deps: installing ${missing[*]}"
if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
