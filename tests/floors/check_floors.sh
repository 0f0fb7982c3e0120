#!/usr/bin/env bash
# Checks that the folders of src/ depend on each other one way only.
#
#   check_floors.sh SRC_DIR [PLATFORM_DIR]
#
# The floors, lowest first (README, Layout):
#   platform < schema < core < records < storage < jobs < clients < accounts < history < lifecycle
# where "platform" is every library of PLATFORM_DIR (default: the platform
# folder beside SRC_DIR), whose headers are included by the name of their
# folder under PLATFORM_DIR/*/include/ ("relmap/sql.h", <corra/string.h>).
# A file may include headers of its own floor and of the floors below it,
# never of one above it: src/ may include the platform, the platform nothing
# of src/. Every form of an include counts: quotes or angle brackets, blanks
# anywhere, a path relative to the including file ("../core/x.h").
# No installed header of src/ (every *.h but *_steps.h, which
# cmake/package.cmake leaves out) includes a *_steps.h one: a host built
# against the installation would not find it. And no code calls a manager's
# createInstance (only the manager frame defines it): one area reaches
# another through free functions on its own connection.
# Prints every offending line and exits 1 when there is one.
set -u
src=${1:?usage: check_floors.sh SRC_DIR [PLATFORM_DIR]}
platform=${2:-$src/../platform}
floors=(schema core records storage jobs clients accounts history lifecycle)

# The folders the platform's headers are included by.
libraries=()
for dir in "$platform"/*/include/*/; do
    dir=${dir%/}
    [[ -d $dir ]] && libraries+=("${dir##*/}")
done

# Every C++ source and header of the floors of src/ and of the platform.
dirs=()
for folder in "${floors[@]}"; do [[ -d $src/$folder ]] && dirs+=("$src/$folder"); done
[[ -d $platform ]] && dirs+=("$platform")
files=()
if ((${#dirs[@]} > 0)); then
    mapfile -t files < <(find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.inc' -o -name '*.cpp' \
                                                     -o -name '*.cc' \) | LC_ALL=C sort)
fi

failed=0
# Every include of every file, resolved to the floor it points to; those
# that point to a floor above the file's own.
report=$( ((${#files[@]} > 0)) && printf '%s\n' "${files[@]}" |
    awk -v src="$src/" -v platform="$platform/" -v floors="platform ${floors[*]}" -v libraries="${libraries[*]}" '
    BEGIN {
        n = split(floors, f, " ")
        for (i = 1; i <= n; i++) rank[f[i]] = i
        n = split(libraries, l, " ")
        for (i = 1; i <= n; i++) library[l[i]] = 1
    }
    # The path `path` (relative, "/"-separated) with its "." and ".."
    # segments resolved; a ".." above the top is kept.
    function normal(path,    parts, n, i, out, k, j, result) {
        n = split(path, parts, "/")
        k = 0
        for (i = 1; i <= n; i++) {
            if (parts[i] == "" || parts[i] == ".") continue
            if (parts[i] == ".." && k > 0 && out[k] != "..") { k--; continue }
            out[++k] = parts[i]
        }
        result = ""
        for (j = 1; j <= k; j++) result = result (j > 1 ? "/" : "") out[j]
        return result
    }
    # The floor an include of `target` from the file `shown` reaches, or ""
    # for one outside the floors (a system header, a header of the same
    # folder named without one).
    function floorOf(target, shown,    dir, path, parts) {
        if (target ~ /^\.\.?\//) {
            dir = shown; sub(/\/[^\/]*$/, "", dir)
            path = normal(dir "/" target)
            split(path, parts, "/")
            if (parts[1] == "platform") return "platform"
            if (parts[1] == "src" && (parts[2] in rank) && parts[2] != "platform") return parts[2]
            return ""
        }
        if (target !~ /\//) return ""
        split(target, parts, "/")
        if (parts[1] in library) return "platform"
        if ((parts[1] in rank) && parts[1] != "platform") return parts[1]
        return ""
    }
    {
        # The floor of the file, and its path as the report names it.
        file = $0; line = 0
        if (substr(file, 1, length(platform)) == platform) {
            shown = "platform/" substr(file, length(platform) + 1)
            floor = "platform"
        } else {
            shown = "src/" substr(file, length(src) + 1)
            floor = shown; sub(/^src\//, "", floor); sub(/\/.*/, "", floor)
        }
        while ((getline text < file) > 0) {
            line++
            if (!match(text, /^[ \t]*#[ \t]*include[ \t]*[<"][^>"]*[>"]/)) continue
            target = substr(text, RSTART, RLENGTH)
            sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", target)
            sub(/[>"]$/, "", target)
            reached = floorOf(target, shown)
            if (reached != "" && rank[reached] > rank[floor]) {
                print shown ":" line ": " floor " includes " reached ", a floor above it: " text
            }
        }
        close(file)
    }')
if [[ -n $report ]]; then
    echo "$report"
    failed=1
fi

installed=()
for f in "${files[@]}"; do
    [[ $f != "$platform"/* && $f == *.h && $f != *_steps.h ]] && installed+=("$f")
done
if ((${#installed[@]} > 0)); then
    while IFS= read -r hit; do
        echo "${hit#"$src"/}: an installed header includes a steps header, which is not installed"
        failed=1
    done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^">]*_steps\.h[">]' "${installed[@]}")
fi

while IFS= read -r hit; do
    [[ $hit == */core/manager_frame.h:* ]] && continue
    echo "${hit#"$src"/}: a manager's singleton is created outside the manager frame"
    failed=1
done < <(grep -rHnE '[A-Za-z_][A-Za-z0-9_]*::createInstance[[:space:]]*\(' "$src" --include='*.h' --include='*.cpp' |
         grep -vE 'tqDatabase::createInstance')

exit $failed
