#!/usr/bin/env bash
# Fails when a string literal in the manager folders holds an SQL keyword
# (SELECT, UPDATE, DELETE, INSERT, FROM, WHERE, UNION, ORDER BY, GROUP BY
# as whole upper-case words): the managers build their statements from the
# table classes through the mapping layer, so a renamed column fails to
# compile instead of failing on the server. Comments are not looked at; a
# literal that holds such a word only inside a longer name
# ("IDS_DELETE_ERROR") is not a hit.
#
# Fails too when a comparison is given a number written as text (after ==,
# !=, <, <=, > or >=: String::toString(...), Int64::toString(...), or a
# literal such as u"0" or String(u"-1")): a column is compared with a number
# through tqEquals, tqNotEquals, tqLess, tqLessOrEqual, tqGreater and
# tqGreaterOrEqual (core/queries.h), which write it from the number. Comments
# are not looked at; an operator and its number may stand on two lines.
#   scripts/check_sql_text.sh SOURCE_DIR
# checks src/{accounts,clients,jobs,storage,history} of SOURCE_DIR, after
# checking both scanners themselves on samples with known hits.
set -euo pipefail

# scan sql FILE...: prints "file:line: literal" for each literal that holds
# SQL text; scan comparisons FILE...: "file:line: comparison" for each
# comparison given a number written as text. Fails when there is a hit.
scan() {
  perl -e '
    my $mode = shift @ARGV;
    my $hits = 0;
    for my $file (@ARGV) {
      open(my $in, "<", $file) or die "$file: $!\n";
      local $/;
      my $text = <$in>;
      close($in);
      my $line = 1;
      # The code with comments and literals blanked (line breaks kept, so
      # lines still count), but for a literal of a number.
      my $code = "";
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
        my $comment = $token =~ m{^/[/*]};
        if ($mode eq "sql" && $token =~ /"/ && !$comment
            && $token =~ /\b(SELECT|UPDATE|DELETE|INSERT|FROM|WHERE|UNION|ORDER BY|GROUP BY)\b/) {
          print "$file:$line: $token\n";
          $hits++;
        }
        my $number = $token =~ /^(?:u8|[uUL])?"\s*[-+]?[0-9]+\s*"$/;
        $code .= ($comment || ($token =~ /["'"'"']/ && !$number)) ? $token =~ s/[^\n]/ /gr : $token;
        $line += ($token =~ tr/\n//);
      }
      next unless $mode eq "comparisons";
      while ($code =~ m{(?:==|!=|<=|>=|(?<![<\-])<(?![<=])|(?<![>\-])>(?![>=]))\s*
                        (?: (?:cpp::lang::)?(?:String|Int64|Int)::toString\s*\(
                          | (?:(?:cpp::lang::)?String\s*\(\s*)?(?:u8|[uUL])?"\s*[-+]?[0-9]+\s*"
                        )}gx) {
        my $at = 1 + (substr($code, 0, $-[0]) =~ tr/\n//);
        (my $hit = $&) =~ s/\s+/ /g;
        print "$file:$at: $hit\n";
        $hits++;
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
  actual=$(scan sql "$dir/sample.cpp" || true)
  check_self_test "$expected" "$actual"

  cat >"$dir/compare.cpp" <<'SAMPLE'
// row.f_id != String::toString(id) in a comment is no hit
/* nor row.f_time < u"0" in a block comment */
auto a = row.f_id != String::toString(id);
auto b = tqLess(row.f_time, to) && row.f_time >= cpp::lang::String::toString(from);
auto c = row.f_end <=
             String::toString(to);
auto d = row.f_bind != u"0" || row.f_domain == String(u"-1");
auto e = row.f_n > Int64::toString(n);
auto f = row.f_name == u"admin" && row.f_code == code && tqNotEquals(row.f_id, 0);
std::vector<std::vector<int>> g; auto h = s << String::toString(n);
auto i = "a < String::toString(n) in a literal";
SAMPLE
  expected=$(printf '%s\n' \
    "$dir/compare.cpp:3: != String::toString(" \
    "$dir/compare.cpp:4: >= cpp::lang::String::toString(" \
    "$dir/compare.cpp:5: <= String::toString(" \
    "$dir/compare.cpp:7: != u\"0\"" \
    "$dir/compare.cpp:7: == String(u\"-1\"" \
    "$dir/compare.cpp:8: > Int64::toString(")
  actual=$(scan comparisons "$dir/compare.cpp" || true)
  rm -rf "$dir"
  check_self_test "$expected" "$actual"
}

check_self_test() {
  if [ "$1" != "$2" ]; then
    printf 'check_sql_text.sh: a scanner is broken; expected\n%s\ngot\n%s\n' "$1" "$2" >&2
    exit 2
  fi
}

root=${1:?usage: check_sql_text.sh SOURCE_DIR}
self_test
mapfile -t files < <(find "$root"/src/accounts "$root"/src/clients "$root"/src/jobs "$root"/src/storage \
  "$root"/src/history -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
status=0
if ! scan sql "${files[@]}"; then
  echo "SQL text in a string literal above: build the statement from the table classes (relmap)" >&2
  status=1
fi
if ! scan comparisons "${files[@]}"; then
  echo "a number written as text in a comparison above: compare the column with the number through" \
    "tqEquals, tqNotEquals, tqLess, tqLessOrEqual, tqGreater or tqGreaterOrEqual (core/queries.h)" >&2
  status=1
fi
[ "$status" -eq 0 ] || exit 1
echo "no SQL text and no number written as text in a comparison in ${#files[@]} files"
