#!/usr/bin/env bash
# Fails when a string literal in the manager folders holds an SQL keyword
# (SELECT, UPDATE, DELETE, INSERT, FROM, WHERE, UNION, ORDER BY, GROUP BY
# as whole upper-case words): the managers build their statements from the
# table classes through the mapping layer, so a renamed column fails to
# compile instead of failing on the server. Comments are not looked at; a
# literal that holds such a word only inside a longer name
# ("IDS_DELETE_ERROR") is not a hit.
#   scripts/check_sql_text.sh SOURCE_DIR
# checks src/{accounts,clients,jobs,storage,history} of SOURCE_DIR, after
# checking the scanner itself on a sample with known hits.
set -euo pipefail

# Prints "file:line: literal" for each hit in the files given; fails when
# there is one.
scan() {
  perl -e '
    my $hits = 0;
    for my $file (@ARGV) {
      open(my $in, "<", $file) or die "$file: $!\n";
      local $/;
      my $text = <$in>;
      close($in);
      my $line = 1;
      while ($text =~ m{\G(
            //[^\n]*                              # line comment
          | /\*.*?\*/                             # block comment
          | (?:u8|[uUL])?R"([^(\s]*)\(.*?\)\2"    # raw literal
          | (?:u8|[uUL])?"(?:[^"\\\n]|\\.)*"      # literal
          | [uUL]?'"'"'(?:[^'"'"'\\\n]|\\.)*'"'"' # character literal
          | [A-Za-z_0-9]+                         # a word (a prefix only before a quote)
          | .                                     # anything else
        )}gsx) {
        my $token = $1;
        if ($token =~ /"/ && $token !~ m{^/[/*]}
            && $token =~ /\b(SELECT|UPDATE|DELETE|INSERT|FROM|WHERE|UNION|ORDER BY|GROUP BY)\b/) {
          print "$file:$line: $token\n";
          $hits++;
        }
        $line += ($token =~ tr/\n//);
      }
    }
    exit($hits > 0 ? 1 : 0);
  ' "$@"
}

# The scanner on a sample whose hits are known: a scanner that finds
# nothing must not pass for a clean tree.
self_test() {
  local dir actual expected
  dir=$(mktemp -d)
  cat >"$dir/sample.cpp" <<'SAMPLE'
// "SELECT in a comment" is no hit
/* nor "DELETE FROM t" in a block comment */
const char16_t* key = u"IDS_DELETE_ERROR";
const char* quote = "\"";  const char* sql = "x FROM y";
auto raw = R"(UPDATE t SET a = ")" ;
char c = '"'; const char* after = "WHERE";
const char* ok = "selected from lower case";
int UPDATE_COUNT = 0;
String tail = String(u" ORDER BY ") + name;
SAMPLE
  expected=$(printf '%s\n' \
    "$dir/sample.cpp:4: \"x FROM y\"" \
    "$dir/sample.cpp:5: R\"(UPDATE t SET a = \")\"" \
    "$dir/sample.cpp:6: \"WHERE\"" \
    "$dir/sample.cpp:9: u\" ORDER BY \"")
  actual=$(scan "$dir/sample.cpp" || true)
  rm -rf "$dir"
  if [ "$actual" != "$expected" ]; then
    printf 'check_sql_text.sh: the scanner is broken; expected\n%s\ngot\n%s\n' "$expected" "$actual" >&2
    exit 2
  fi
}

root=${1:?usage: check_sql_text.sh SOURCE_DIR}
self_test
mapfile -t files < <(find "$root"/src/accounts "$root"/src/clients "$root"/src/jobs "$root"/src/storage \
  "$root"/src/history -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if ! scan "${files[@]}"; then
  echo "SQL text in a string literal above: build the statement from the table classes (relmap)" >&2
  exit 1
fi
echo "no SQL text in ${#files[@]} files"
