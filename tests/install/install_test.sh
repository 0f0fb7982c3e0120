#!/usr/bin/env bash
# The installation as a deployment and a host developer use it, from the
# build tree's already built files:
#   - a configuration without the tests needs neither GoogleTest nor Google
#     Benchmark;
#   - `cmake --install` into a temporary prefix holds the libraries with their
#     catalogues and vocabulary, the programs (which find the libraries from
#     bin/), the headers, the CMake package and kelvo.pc, and no path of the
#     build tree;
#   - a small host (host/main.cpp) built against it once with
#     find_package(kelvo) and once with `pkg-config --cflags --libs kelvo`
#     reads the catalogue and the vocabulary of the installed directory and,
#     with console.config there, creates the schema and logs in on the private
#     test server;
#   - `cpack -G DEB` makes the runtime and the -dev package with the files
#     and dependencies they should have; both unpacked into a throwaway root,
#     the host built against that root works the same.
# Usage (ctest runs it, with the fixture "db" and KELVO_TEST_DB_DIR set):
#   install_test.sh SOURCE_DIR BUILD_DIR CXX VERSION LIBDIR BINDIR INCLUDEDIR CMAKEDIR PKGCONFIGDIR
# where LIBDIR .. PKGCONFIGDIR are the installation's directories relative to
# its prefix. The library's database, tn_xim_1_3, is created anew for each
# run of the host and dropped at the end.
set -euo pipefail

[ $# -eq 9 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR CXX VERSION LIBDIR BINDIR INCLUDEDIR CMAKEDIR PKGCONFIGDIR" >&2; exit 2; }
src=$1 build=$2 cxx=$3 version=$4 libdir=$5 bindir=$6 includedir=$7 cmakedir=$8 pcdir=$9
: "${KELVO_TEST_DB_DIR:?run this test through ctest, which starts the private server}"

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-install.XXXXXX")
sql() { bash "$src/scripts/db.sh" sql "$KELVO_TEST_DB_DIR"; }
cleanup() {
    echo "DROP DATABASE IF EXISTS tn_xim_1_3" | sql >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "install test: $*" >&2
    exit 1
}

# Runs a command with its output kept in a file, shown only when it fails.
quietly() {
    local log=$work/command.log
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        fail "failed: $*"
    fi
}

# Fails unless each of the paths exists under the directory $1.
expect_files() {
    local dir=$1 f
    shift
    for f in "$@"; do
        [ -e "$dir/$f" ] || fail "$dir lacks $f"
    done
}

# Fails unless the text $1 holds each of the lines (fixed strings) after it.
expect_lines() {
    local text=$1 line
    shift
    for line in "$@"; do
        grep -qxF -- "$line" <<<"$text" || fail "no line \"$line\" in:
$text"
    done
}

# The connection settings of the private server, and what the host reads.
set -a
# shellcheck disable=SC1091
. "$KELVO_TEST_DB_DIR/env"
set +a
export KELVO_INITIAL_PASSWORD=${KELVO_INITIAL_PASSWORD:-604917}
export KELVO_DEMO_ADMIN_PASSWORD=Install-test-pw-7301
unset KELVO_NODEBOOK_FILE LD_LIBRARY_PATH

# Runs the host $1 built against the libraries in $2: console.config beside
# them, a fresh database, and one line per step from library to log-in.
run_host() {
    local host=$1 dir output
    dir=$(realpath "$2")
    cat >"$dir/console.config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<config><property name="version"><value>1.3</value></property><property name="dbServerPort"><value>$KELVO_DB_PORT</value></property><property name="dbServerIpAddress"><value>$KELVO_DB_HOST</value></property></config>
XML
    echo "DROP DATABASE IF EXISTS tn_xim_1_3; CREATE DATABASE tn_xim_1_3 CHARACTER SET utf8mb4" | sql
    output=$("$host" 2>&1) || fail "$host failed:
$output"
    # The library of the installed tree, with its catalogue and vocabulary.
    local loaded
    loaded=$(sed -n 's/^library: //p' <<<"$output")
    if [ -z "$loaded" ] || [ "$(realpath "$loaded")" != "$dir" ]; then
        fail "$host loaded the library from '$loaded', not $dir"
    fi
    expect_lines "$output" \
        "catalogue: The configuration file $loaded/no-such-directory/console.config does not exist." \
        "vocabulary: $loaded/nodebook.conf" \
        "console.config: port $KELVO_DB_PORT" \
        "created the schema" \
        "logged in as admin of acme; permission JOB_CREATE granted" \
        "released"
    rm "$dir/console.config"
}

# Builds the host with g++ and the flags of kelvo.pc in the directory $1.
build_with_pkg_config() {
    local flags rpath
    flags=$(PKG_CONFIG_PATH="$1" pkg-config --cflags --libs kelvo) || fail "pkg-config finds no kelvo in $1"
    rpath=$(PKG_CONFIG_PATH="$1" pkg-config --variable=libdir kelvo)
    # shellcheck disable=SC2086  # the flags are words
    quietly "$cxx" -std=c++17 -o "$2" "$src/tests/install/host/main.cpp" $flags "-Wl,-rpath,$rpath"
}

# Without the tests nothing of GoogleTest or Google Benchmark is looked for.
quietly cmake -S "$src" -B "$work/no-tests" -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON

# The installation.
prefix=$work/prefix
quietly cmake --install "$build" --prefix "$prefix"
so=$version
expect_files "$prefix" \
    "$libdir/libkelvo.so.$so" "$libdir/libcorra.so.$so" "$libdir/librelmap.so.$so" \
    "$libdir/libhostrim.so.$so" "$libdir/libnodebook.so.$so" "$libdir/libvob.so.$so" "$libdir/libkelvo.so" \
    "$libdir/kelvo.mo" "$libdir/hostrim.mo" "$libdir/nodebook.conf" \
    "$bindir/kelvo-host" "$bindir/kelvo-schema" \
    "$includedir/core/config.h" "$includedir/accounts/user_manager.h" "$includedir/corra/string.h" \
    "$includedir/relmap/database.h" "$includedir/hostrim/hostrim.h" "$includedir/nodebook/nodebook.h" \
    "$includedir/vob/vob.h" "$includedir/xpcom/supports.h" \
    "$cmakedir/kelvoConfig.cmake" "$cmakedir/kelvoConfigVersion.cmake" "$cmakedir/kelvoTargets.cmake" \
    "$pcdir/kelvo.pc"
[ ! -e "$prefix/$libdir/console.config" ] || fail "a console.config was installed"
if grep -rlF -- "$build" "$prefix"; then
    fail "the files above hold the build directory $build"
fi
# The programs find the installed libraries through their relative RPATH.
ldd "$prefix/$bindir/kelvo-host" | grep -qF "$prefix/$bindir/../$libdir/libkelvo.so" ||
    fail "kelvo-host does not load the installed library: $(ldd "$prefix/$bindir/kelvo-host")"
quietly "$prefix/$bindir/kelvo-schema"

# A host built through the CMake package, and one through pkg-config.
quietly cmake -S "$src/tests/install/host" -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release
quietly cmake --build "$work/with-cmake"
run_host "$work/with-cmake/install-host" "$prefix/$libdir"
build_with_pkg_config "$prefix/$pcdir" "$work/install-host-pc"
run_host "$work/install-host-pc" "$prefix/$libdir"

# The Debian packages, and a root unpacked from them.
quietly cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb"
runtime=$(ls "$work"/deb/kelvo_*.deb)
dev=$(ls "$work"/deb/kelvo-dev_*.deb)
runtime_files=$(dpkg-deb -c "$runtime" | awk '{print $6}')
dev_files=$(dpkg-deb -c "$dev" | awk '{print $6}')
for f in libkelvo.so.$so libcorra.so.$so librelmap.so.$so libhostrim.so.$so libnodebook.so.$so libvob.so.$so \
         kelvo.mo hostrim.mo nodebook.conf; do
    expect_lines "$runtime_files" "./usr/$libdir/$f"
done
expect_lines "$runtime_files" "./usr/$bindir/kelvo-host" "./usr/$bindir/kelvo-schema"
expect_lines "$dev_files" "./usr/$libdir/libkelvo.so" "./usr/$includedir/core/config.h" \
    "./usr/$includedir/corra/string.h" "./usr/$includedir/xpcom/supports.h" \
    "./usr/$cmakedir/kelvoConfig.cmake" "./usr/$cmakedir/kelvoTargets.cmake" "./usr/$pcdir/kelvo.pc"
! grep -q '\.h$\|\.pc$\|\.cmake$' <<<"$runtime_files" || fail "the runtime package holds development files"
! grep -q '\.so\.' <<<"$dev_files" || fail "the -dev package holds runtime libraries"
runtime_depends=$(dpkg-deb -f "$runtime" Depends)
for p in libmariadb3 libexpat1 libssl3 libuuid1 libnspr4; do
    grep -qw "$p" <<<"$runtime_depends" || fail "kelvo does not depend on $p: $runtime_depends"
done
dev_depends=$(dpkg-deb -f "$dev" Depends)
grep -qF "kelvo (= $(dpkg-deb -f "$runtime" Version))" <<<"$dev_depends" ||
    fail "kelvo-dev does not depend on its kelvo: $dev_depends"

root=$work/root
dpkg-deb -x "$runtime" "$root"
dpkg-deb -x "$dev" "$root"
if grep -rlF -- "$build" "$root"; then
    fail "the packaged files above hold the build directory $build"
fi
quietly "$root/usr/$bindir/kelvo-schema"
build_with_pkg_config "$root/usr/$pcdir" "$work/install-host-deb"
run_host "$work/install-host-deb" "$root/usr/$libdir"
echo "install test: installed tree, CMake package, kelvo.pc and Debian packages work"
