#!/usr/bin/env bash
# The installation as a deployment, a host developer and a Debian packager
# meet it, from the build tree's already built files:
#   - a configuration without the tests needs neither GoogleTest nor Google
#     Benchmark;
#   - the README's C++ example is examples/list_clients.cpp, word for word,
#     and its console.config is the one the hosts below read;
#   - `cmake --install` into a temporary prefix holds the libraries in the
#     multiarch directory with their catalogues and vocabulary in its kelvo/,
#     the programs (which find the libraries from bin/) and their manual
#     pages, the headers (compiling against the installed tree alone; no
#     steps header), the CMake package and kelvo.pc, no Debian documents and
#     no path of the build tree;
#   - a small host (host/main.cpp) built against it once with
#     find_package(kelvo) and once with `pkg-config --cflags --libs kelvo`
#     reads the catalogue and the vocabulary of the installed directory and,
#     with console.config there, creates the schema, logs in and registers a
#     client on the private test server;
#   - `cpack -G DEB` makes libkelvo1, libkelvo-dev and kelvo-tools with the
#     names, fields, dependencies, copyright files, changelogs and files
#     Debian's policy for shared libraries asks for, no maintainer script,
#     and no run-time search path in any binary; Debian's package checker
#     (lintian, where it is installed) reports no error and no warning but
#     the one every package made outside Debian's archive gets;
#   - the two library packages (and the tools) unpacked into a throwaway
#     root: the small host and the README's example, built against that root
#     without a run-time search path, run with LD_LIBRARY_PATH naming the
#     root's multiarch directory; the example logs in and lists the client.
# Usage (ctest runs it, with the fixture "db" and KELVO_TEST_DB_DIR set):
#   install_test.sh SOURCE_DIR BUILD_DIR CXX VERSION LIBDIR DATADIR BINDIR INCLUDEDIR CMAKEDIR PKGCONFIGDIR MANDIR
# where LIBDIR .. MANDIR are the installation's directories relative to
# its prefix. The library's database, tn_xim_1_3, is created anew for each
# run of the host and dropped at the end.
set -euo pipefail

[ $# -eq 11 ] || {
    echo "usage: $0 SOURCE_DIR BUILD_DIR CXX VERSION LIBDIR DATADIR BINDIR INCLUDEDIR CMAKEDIR PKGCONFIGDIR MANDIR" >&2
    exit 2
}
src=$1 build=$2 cxx=$3 version=$4 libdir=$5 datadir=$6 bindir=$7 includedir=$8 cmakedir=$9 pcdir=${10} mandir=${11}
: "${KELVO_TEST_DB_DIR:?run this test through ctest, which starts the private server}"
example=$src/examples/list_clients.cpp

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

# Says which step runs: the test takes about a minute, and when it fails the
# last of these lines tells where.
step() {
    echo "install test: $* ..."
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

# Fails unless every line of the text $1 matches one of the extended regular
# expressions after it.
expect_only() {
    local text=$1 pattern stray
    shift
    pattern=$(printf '%s|' "$@")
    stray=$(grep -vxE -- "${pattern%|}" <<<"$text" || true)
    [ -z "$stray" ] || fail "unexpected lines:
$stray"
}

# Fails when an ELF file under the directory $1 has a run-time search path.
expect_no_rpath() {
    local f
    while IFS= read -r -d '' f; do
        [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || continue
        if readelf -d "$f" | grep -qE '\((RPATH|RUNPATH)\)'; then
            fail "$f has a run-time search path: $(readelf -d "$f" | grep -E 'RPATH|RUNPATH')"
        fi
    done < <(find "$1" -type f -print0)
}

# The connection settings of the private server, and what the host reads.
set -a
# shellcheck disable=SC1091
. "$KELVO_TEST_DB_DIR/env"
set +a
export KELVO_INITIAL_PASSWORD=${KELVO_INITIAL_PASSWORD:-604917}
export KELVO_DEMO_ADMIN_PASSWORD=Install-test-pw-7301
unset KELVO_NODEBOOK_FILE LD_LIBRARY_PATH

# Prints the block of the README that follows the line "<!-- $1 -->".
readme_block() {
    awk -v marker="<!-- $1 -->" '$0 == marker { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$src/README.md"
}

# The README's console.config, naming the private server.
config=$(readme_block console.config | sed "s|<value>127\.0\.0\.1</value>|<value>$KELVO_DB_HOST</value>|
    s|<value>3306</value>|<value>$KELVO_DB_PORT</value>|")
grep -qF "<value>$KELVO_DB_PORT</value>" <<<"$config" || fail "the README shows no console.config with port 3306:
$config"

# Runs the host $1 built against the libraries in $2: the README's
# console.config beside them, a fresh database, and one line per step from
# library to log-in. With a third argument, then runs that build of the
# example against the same database: the tenant's administrator lists the
# client the host registered.
run_host() {
    local host=$1 dir output example_program=${3:-}
    dir=$(realpath "$2")
    echo "$config" >"$dir/console.config"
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
        "vocabulary: $loaded/${datadir#"$libdir"/}/nodebook.conf" \
        "console.config: port $KELVO_DB_PORT" \
        "created the schema" \
        "logged in as admin of acme; permission JOB_CREATE granted" \
        "client web-01 online" \
        "released"
    if [ -n "$example_program" ]; then
        # Run as the README runs it: without the initial password of new
        # users, which only creating a user (or the DDL) needs.
        output=$(env -u KELVO_INITIAL_PASSWORD KELVO_PASSWORD="$KELVO_DEMO_ADMIN_PASSWORD" \
            "$example_program" acme admin 2>&1) ||
            fail "$example_program failed:
$output"
        expect_lines "$output" "clients of acme: 1" "  web-01 (Default client group)"
        output=$(KELVO_PASSWORD=wrong "$example_program" acme admin 2>&1) &&
            fail "$example_program logged in with a wrong password: $output"
        grep -q "^list_clients: " <<<"$output" || fail "$example_program failed without its message: $output"
    fi
    rm "$dir/console.config"
}

# Builds the C++ file $3 with g++ and the flags of kelvo.pc in the directory
# $1 into $2; further arguments go to the compiler.
build_with_pkg_config() {
    local pc=$1 out=$2 source=$3 flags
    shift 3
    flags=$(PKG_CONFIG_PATH="$pc" pkg-config --cflags --libs kelvo) || fail "pkg-config finds no kelvo in $pc"
    # shellcheck disable=SC2086  # the flags are words
    quietly "$cxx" -std=c++17 -Wall -Wextra -Werror -o "$out" "$source" $flags "$@"
}

# The README shows the example as it is in examples/.
readme_example=$(readme_block examples/list_clients.cpp)
[ "$readme_example" = "$(cat "$example")" ] ||
    fail "the README's example differs from examples/list_clients.cpp:
$(diff <(echo "$readme_example") "$example" || true)"

# Without the tests nothing of GoogleTest or Google Benchmark is looked for.
step "configuring a build without the tests"
quietly cmake -S "$src" -B "$work/no-tests" -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON

# The installation.
step "installing into a temporary prefix, checking its files, compiling its headers"
prefix=$work/prefix
quietly cmake --install "$build" --prefix "$prefix"
so=$version
libraries=(libkelvo libcorra librelmap libhostrim libnodebook libvob)
data=(kelvo.mo hostrim.mo nodebook.conf)
for lib in "${libraries[@]}"; do
    expect_files "$prefix" "$libdir/$lib.so.$so" "$libdir/$lib.so.${so%%.*}" "$libdir/$lib.so"
done
for f in "${data[@]}"; do
    expect_files "$prefix" "$datadir/$f"
    [ ! -e "$prefix/$libdir/$f" ] || fail "$f was installed beside the libraries, not into $datadir"
done
expect_files "$prefix" \
    "$bindir/kelvo-host" "$bindir/kelvo-schema" "$mandir/man1/kelvo-host.1.gz" "$mandir/man1/kelvo-schema.1.gz" \
    "$includedir/core/config.h" "$includedir/accounts/user_manager.h" "$includedir/corra/string.h" \
    "$includedir/relmap/database.h" "$includedir/hostrim/hostrim.h" "$includedir/nodebook/nodebook.h" \
    "$includedir/vob/vob.h" "$includedir/xpcom/supports.h" \
    "$cmakedir/kelvoConfig.cmake" "$cmakedir/kelvoConfigVersion.cmake" "$cmakedir/kelvoTargets.cmake" \
    "$pcdir/kelvo.pc"
# The library's headers as a host meets them: each one of src/ but the
# steps headers (*_steps.h, the library's own) is installed, and all of them
# together compile against the installed tree alone (a header that includes
# a steps header fails here); no steps header is installed.
steps_headers=$(cd "$prefix/$includedir" && find . -name '*_steps.h')
[ -z "$steps_headers" ] || fail "steps headers were installed: $steps_headers"
host_cflags=$(PKG_CONFIG_PATH="$prefix/$pcdir" pkg-config --cflags kelvo) || fail "pkg-config finds no kelvo in $prefix"
all_headers=$(cd "$src/src" && find . -name '*.h' ! -name '*_steps.h' | sed 's|^\./||' | sort |
    sed 's|.*|#include "&"|')
# shellcheck disable=SC2086  # the flags are words
(cd "$work" && "$cxx" -std=c++17 -Wall -Wextra -Werror -fsyntax-only $host_cflags -x c++ - <<<"$all_headers") ||
    fail "the installed headers do not compile against the installed tree alone"
[ ! -e "$prefix/$libdir/console.config" ] || fail "a console.config was installed"
for d in doc lintian; do
    [ ! -e "$prefix/share/$d" ] || fail "a plain installation holds the packages' $d files: $(ls -R "$prefix/share/$d")"
done
if grep -rlF -- "$build" "$prefix"; then
    fail "the files above hold the build directory $build"
fi
# Outside /usr the programs find the installed libraries through their
# relative search path.
ldd "$prefix/$bindir/kelvo-host" | grep -qF "$prefix/$bindir/../$libdir/libkelvo.so" ||
    fail "kelvo-host does not load the installed library: $(ldd "$prefix/$bindir/kelvo-host")"
quietly "$prefix/$bindir/kelvo-schema"

# A host built through the CMake package, and one through pkg-config.
step "building a host through the CMake package and one through kelvo.pc, running them"
quietly cmake -S "$src/tests/install/host" -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release
quietly cmake --build "$work/with-cmake"
run_host "$work/with-cmake/install-host" "$prefix/$libdir"
build_with_pkg_config "$prefix/$pcdir" "$work/install-host-pc" "$src/tests/install/host/main.cpp" \
    "-Wl,-rpath,$(PKG_CONFIG_PATH="$prefix/$pcdir" pkg-config --variable=libdir kelvo)"
run_host "$work/install-host-pc" "$prefix/$libdir"

# The Debian packages.
step "making the Debian packages (cpack), checking their fields and files"
quietly cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb"
changelog_version=$(dpkg-parsechangelog -l "$src/cmake/debian/changelog" -S Version)
[ "${changelog_version%-*}" = "$version" ] ||
    fail "cmake/debian/changelog's newest entry is $changelog_version, the project is $version"
arch=$(dpkg --print-architecture)
runtime=$work/deb/libkelvo1_${changelog_version}_$arch.deb
dev=$work/deb/libkelvo-dev_${changelog_version}_$arch.deb
tools=$work/deb/kelvo-tools_${changelog_version}_$arch.deb
expect_files / "${runtime#/}" "${dev#/}" "${tools#/}"
[ "$(find "$work/deb" -maxdepth 1 -name '*.deb' | wc -l)" -eq 3 ] ||
    fail "cpack made other packages too: $(ls "$work/deb")"

# The fields every package has: its name, the version of the changelog, the
# project as maintainer, the package it is built from, the size of its files
# as dpkg counts it (each file in KiB rounded up, a directory or link as 1).
# None has a maintainer script: libkelvo1's ldconfig trigger runs ldconfig.
for deb in "$runtime" "$dev" "$tools"; do
    package=$(basename "$deb" | cut -d_ -f1)
    [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "$deb is not named $package"
    [ "$(dpkg-deb -f "$deb" Version)" = "$changelog_version" ] || fail "$package is not version $changelog_version"
    [ "$(dpkg-deb -f "$deb" Source)" = kelvo ] || fail "$package is not built from the source kelvo"
    maintainer=$(dpkg-deb -f "$deb" Maintainer)
    grep -qE '^The kelvo developers <[^@ ]+@[^@ ]+>$' <<<"$maintainer" || fail "$package's maintainer: $maintainer"
    grep -qiE '@(localhost|example\.(com|org|net))>' <<<"$maintainer" && fail "$package's maintainer is a placeholder"
    [ -n "$(dpkg-deb -f "$deb" Description | sed -n 2p)" ] || fail "$package has no long description"
    size=$(dpkg-deb -c "$deb" | awk '$6 != "./" { n += $1 ~ /^[dl]/ ? 1 : int(($3 + 1023) / 1024) } END { print n }')
    [ "$(dpkg-deb -f "$deb" Installed-Size)" = "$size" ] ||
        fail "$package's Installed-Size is $(dpkg-deb -f "$deb" Installed-Size), its files take $size KiB"
    scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E '^(\./)?(pre|post)(inst|rm)$' || true)
    [ -z "$scripts" ] || fail "$package has maintainer scripts: $scripts"
done
# The libraries' packages may be installed for several architectures at
# once: their files are under the multiarch directory, or (headers, documents,
# lintian overrides) the same on every architecture. The programs in /usr/bin
# are not.
for deb in "$runtime" "$dev"; do
    [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] || fail "$(basename "$deb") is not Multi-Arch: same"
done
[ "$(dpkg-deb -f "$tools" Multi-Arch)" != same ] || fail "kelvo-tools is Multi-Arch: same"

# The files of each package: the libraries (real files and soname links) and
# their data in libkelvo1; the .so links, headers, CMake package and kelvo.pc
# in libkelvo-dev; the programs in kelvo-tools; each its documents.
files_of() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./||; /\/$/d'; }
documents() { printf '%s\n' "usr/share/doc/$1/copyright" "usr/share/doc/$1/changelog.Debian.gz"; }
lib_re=$(IFS='|'; echo "${libraries[*]}")
data_re=$(IFS='|'; echo "${data[*]//./\\.}")
runtime_files=$(files_of "$runtime")
expect_only "$runtime_files" "usr/$libdir/($lib_re)\.so\.${so//./\\.}" "usr/$libdir/($lib_re)\.so\.${so%%.*}" \
    "usr/$datadir/($data_re)" "usr/share/doc/libkelvo1/(copyright|changelog\.Debian\.gz)" \
    "usr/share/lintian/overrides/libkelvo1"
for lib in "${libraries[@]}"; do
    expect_lines "$runtime_files" "usr/$libdir/$lib.so.$so" "usr/$libdir/$lib.so.${so%%.*}"
done
for f in "${data[@]}"; do expect_lines "$runtime_files" "usr/$datadir/$f"; done
# shellcheck disable=SC2046  # one line per document
expect_lines "$runtime_files" $(documents libkelvo1)
dev_files=$(files_of "$dev")
expect_only "$dev_files" "usr/$libdir/($lib_re)\.so" "usr/$includedir/.+\.h" "usr/$cmakedir/kelvo[A-Za-z-]*\.cmake" \
    "usr/$pcdir/kelvo\.pc" "usr/share/doc/libkelvo-dev/(copyright|changelog\.Debian\.gz)"
# shellcheck disable=SC2046
expect_lines "$dev_files" "usr/$libdir/libkelvo.so" "usr/$includedir/core/config.h" \
    "usr/$includedir/corra/string.h" "usr/$includedir/xpcom/supports.h" \
    "usr/$cmakedir/kelvoConfig.cmake" "usr/$cmakedir/kelvoTargets.cmake" "usr/$pcdir/kelvo.pc" \
    $(documents libkelvo-dev)
# shellcheck disable=SC2046
expect_only "$(files_of "$tools")" "usr/$bindir/kelvo-(host|schema)" "usr/$mandir/man1/kelvo-(host|schema)\.1\.gz" \
    $(documents kelvo-tools)
# shellcheck disable=SC2046
expect_lines "$(files_of "$tools")" "usr/$bindir/kelvo-host" "usr/$bindir/kelvo-schema" \
    "usr/$mandir/man1/kelvo-host.1.gz" "usr/$mandir/man1/kelvo-schema.1.gz" $(documents kelvo-tools)

# Dependencies: libkelvo1's from its binaries (dpkg-shlibdeps, versioned),
# and a shlibs file that maps each soname to it; the other two on libkelvo1
# of their own version.
runtime_depends=$(dpkg-deb -f "$runtime" Depends)
for p in libc6 libstdc++6 libmariadb3 libexpat1 libssl3 libuuid1 libnspr4; do
    grep -qE "(^|, )${p//+/\\+} \(>= [^)]+\)" <<<"$runtime_depends" ||
        fail "libkelvo1 has no versioned dependency on $p: $runtime_depends"
done
control=$work/control
dpkg-deb -e "$runtime" "$control"
for lib in "${libraries[@]}"; do
    expect_lines "$(cat "$control/shlibs")" "$lib ${so%%.*} libkelvo1 (>= $changelog_version)"
done
expect_lines "$(cat "$control/triggers")" "activate-noawait ldconfig"
for deb in "$dev" "$tools"; do
    grep -qF "libkelvo1 (= $changelog_version)" <<<"$(dpkg-deb -f "$deb" Depends)" ||
        fail "$(basename "$deb") does not depend on its libkelvo1: $(dpkg-deb -f "$deb" Depends)"
done
grep -qE '(^|, )libc6 \(>= ' <<<"$(dpkg-deb -f "$tools" Depends)" ||
    fail "kelvo-tools' dependencies do not come from its programs: $(dpkg-deb -f "$tools" Depends)"

# Debian's package checker, where it is installed (scripts/deps.sh installs
# it), with every check it has: no error, no warning but
# initial-upload-closes-no-bugs (a first changelog entry that closes no bug
# of Debian's archive, as is right for packages made outside it), and no
# finding about hardening or stripping among its informations. (libkelvo1's
# overrides answer it for the libraries fortification leaves no checked call
# in; were fortification lost, it would find others.)
if command -v lintian >/dev/null; then
    step "checking the packages with lintian"
    # lintian leaves files of its own in the temporary directory; these go
    # with the test's.
    mkdir "$work/lintian-tmp"
    report=$(TMPDIR=$work/lintian-tmp lintian --fail-on none -EvIL +pedantic "$runtime" "$dev" "$tools" 2>&1) ||
        fail "lintian failed:
$report"
    findings=$(grep -E '^[EW]: |^I: [^:]+: (hardening-|binary-has-unneeded-section)' <<<"$report" |
        grep -vE '^W: [^:]+: initial-upload-closes-no-bugs( |$)' || true)
    [ -z "$findings" ] || fail "lintian finds:
$findings"
fi

# The root unpacked from the packages: no search path in any binary, no path
# of the build tree; the documents as Debian has them.
step "unpacking the packages, building the host and the example against them, running them"
root=$work/root
for deb in "$runtime" "$dev" "$tools"; do dpkg-deb -x "$deb" "$root"; done
expect_no_rpath "$root"
if grep -rlF -- "$build" "$root"; then
    fail "the packaged files above hold the build directory $build"
fi
for package in libkelvo1 libkelvo-dev kelvo-tools; do
    doc=$root/usr/share/doc/$package
    expect_lines "$(cat "$doc/copyright")" \
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "Upstream-Name: kelvo" \
        "Files: *" "Copyright: 2026 The kelvo developers" "License: none"
    # gzip -9n: no file name, no time stamp, the maximum compression.
    [ "$(od -An -tx1 -j3 -N6 "$doc/changelog.Debian.gz" | tr -d ' \n')" = 000000000002 ] ||
        fail "$doc/changelog.Debian.gz is not compressed with gzip -9n"
    [ "$(zcat "$doc/changelog.Debian.gz" | dpkg-parsechangelog -l - -S Version)" = "$changelog_version" ] ||
        fail "$doc/changelog.Debian.gz is not the changelog of $changelog_version"
done

# Programs and hosts built against the root, without a search path: the
# dynamic loader finds the libraries through LD_LIBRARY_PATH, as it finds
# those of an installed package in /usr/lib/<triplet>.
export LD_LIBRARY_PATH=$root/usr/$libdir
quietly "$root/usr/$bindir/kelvo-schema"
build_with_pkg_config "$root/usr/$pcdir" "$work/install-host-deb" "$src/tests/install/host/main.cpp"
build_with_pkg_config "$root/usr/$pcdir" "$work/list_clients" "$example"
expect_no_rpath "$work/install-host-deb"
expect_no_rpath "$work/list_clients"
run_host "$work/install-host-deb" "$root/usr/$libdir" "$work/list_clients"
echo "install test: installed tree, CMake package, kelvo.pc, the example and the Debian packages work"
