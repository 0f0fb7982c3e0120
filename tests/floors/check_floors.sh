#!/usr/bin/env bash
# Checks that the folders of src/ depend on each other one way only.
#
#   check_floors.sh SRC_DIR
#
# The floors, lowest first (README, Layout):
#   core, schema, records   the bottom: they include no header of a folder above
#   storage < jobs < clients < accounts < history < lifecycle
# A file may include headers of its own folder, of the bottom and of the
# areas below its own, never of an area above it. The one way up is the
# life-cycle header, which the account and user managers call through: it
# may include no area's header itself. And no code calls a manager's
# createInstance (only the manager frame defines it): one area reaches
# another through free functions on its own connection.
# Prints every offending line and exits 1 when there is one.
set -u
src=${1:?usage: check_floors.sh SRC_DIR}
bottom=(core schema records)
areas=(storage jobs clients accounts history lifecycle)

failed=0
# One pass over every include of the floors: file, line and text of each
# that points to a floor above the file's own.
files=()
for folder in "${bottom[@]}" "${areas[@]}"; do
    for f in "$src/$folder"/*.h "$src/$folder"/*.cpp; do [[ -e $f ]] && files+=("$f"); done
done
if ((${#files[@]} > 0)); then
    report=$(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "${files[@]}" |
        awk -v src="$src/" -v floors="${bottom[*]}|${areas[*]}" '
            BEGIN {
                split(floors, parts, "|")
                n = split(parts[1], b, " "); for (i = 1; i <= n; i++) rank[b[i]] = 0
                n = split(parts[2], a, " "); for (i = 1; i <= n; i++) rank[a[i]] = i
            }
            {
                file = $0; sub(/:[0-9]+:.*/, "", file)
                rest = substr($0, length(file) + 2)
                line = rest; sub(/:.*/, "", line)
                text = substr(rest, length(line) + 2)
                rel = substr(file, length(src) + 1)
                folder = rel; sub(/\/.*/, "", folder)
                target = text; sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", target); sub(/\/.*/, "", target)
                if (target == folder || !(target in rank)) next
                own = rank[folder]; other = rank[target]
                if (folder == "lifecycle" && rel ~ /\.h$/ && other > 0) {
                    print rel ":" line ": the life-cycle header includes " target ": " text
                } else if (target == "lifecycle" && own != 0) {
                    next
                } else if (other > own || (own == 0 && other > 0)) {
                    print rel ":" line ": " folder " includes " target ", a floor above it: " text
                }
            }')
    if [[ -n $report ]]; then
        echo "$report"
        failed=1
    fi
fi

while IFS= read -r hit; do
    [[ $hit == */core/manager_frame.h:* ]] && continue
    echo "${hit#"$src"/}: a manager's singleton is created outside the manager frame"
    failed=1
done < <(grep -rHnE '[A-Za-z_][A-Za-z0-9_]*::createInstance[[:space:]]*\(' "$src" --include='*.h' --include='*.cpp' |
         grep -vE 'tqDatabase::createInstance')

exit $failed
