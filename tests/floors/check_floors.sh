#!/usr/bin/env bash
# Checks that the folders of src/ depend on each other one way only.
#
#   check_floors.sh SRC_DIR
#
# The floors, lowest first (README, Layout):
#   schema < core < records < storage < jobs < clients < accounts < history < lifecycle
# A file may include headers of its own folder and of the floors below it,
# never of one above it. No installed header (every *.h but *_steps.h, which
# cmake/package.cmake leaves out) includes a *_steps.h one: a host built
# against the installation would not find it. And no code calls a manager's
# createInstance (only the manager frame defines it): one area reaches
# another through free functions on its own connection.
# Prints every offending line and exits 1 when there is one.
set -u
src=${1:?usage: check_floors.sh SRC_DIR}
floors=(schema core records storage jobs clients accounts history lifecycle)

failed=0
# One pass over every include of the floors: file, line and text of each
# that points to a floor above the file's own.
files=()
for folder in "${floors[@]}"; do
    for f in "$src/$folder"/*.h "$src/$folder"/*.cpp; do [[ -e $f ]] && files+=("$f"); done
done
if ((${#files[@]} > 0)); then
    report=$(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "${files[@]}" |
        awk -v src="$src/" -v floors="${floors[*]}" '
            BEGIN { n = split(floors, f, " "); for (i = 1; i <= n; i++) rank[f[i]] = i }
            {
                file = $0; sub(/:[0-9]+:.*/, "", file)
                rest = substr($0, length(file) + 2)
                line = rest; sub(/:.*/, "", line)
                text = substr(rest, length(line) + 2)
                rel = substr(file, length(src) + 1)
                folder = rel; sub(/\/.*/, "", folder)
                target = text; sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", target); sub(/\/.*/, "", target)
                if (target in rank && rank[target] > rank[folder]) {
                    print rel ":" line ": " folder " includes " target ", a floor above it: " text
                }
            }')
    if [[ -n $report ]]; then
        echo "$report"
        failed=1
    fi
fi

installed=()
for f in "${files[@]}"; do [[ $f == *.h && $f != *_steps.h ]] && installed+=("$f"); done
if ((${#installed[@]} > 0)); then
    while IFS= read -r hit; do
        echo "${hit#"$src"/}: an installed header includes a steps header, which is not installed"
        failed=1
    done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*_steps\.h"' "${installed[@]}")
fi

while IFS= read -r hit; do
    [[ $hit == */core/manager_frame.h:* ]] && continue
    echo "${hit#"$src"/}: a manager's singleton is created outside the manager frame"
    failed=1
done < <(grep -rHnE '[A-Za-z_][A-Za-z0-9_]*::createInstance[[:space:]]*\(' "$src" --include='*.h' --include='*.cpp' |
         grep -vE 'tqDatabase::createInstance')

exit $failed
