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

# Prints "file:line: comparison" for each comparison with a number written
# as text in the files given; fails when there is one.
scan_comparisons() {
  perl -e '
    my $hits = 0;
    for my $file (@ARGV) {
      open(my $in, "<", $file) or die "$file: $!\n";
      local $/;
      my $text = <$in>;
      close($in);
      # Comments and literals become blanks (their line breaks kept, so
      # lines still count), but for a literal of a number: the number may be
      # written in one.
      $text =~ s{(
            //[^\n]*
          | /\*.*?\*/
          | (?:u8|[uUL])?R"([^(\s]*)\(.*?\)\2"
          | (?:u8|[uUL])?"(?:[^"\\\n]|\\.)*"
          | [uUL]?'"'"'(?:[^'"'"'\\\n]|\\.)*'"'"'
        )}{ my $t = $1; $t =~ /^(?:u8|[uUL])?"\s*[-+]?[0-9]+\s*"$/ ? $t : $t =~ s/[^\n]/ /gr }gsex;
      while ($text =~ m{(?:==|!=|<=|>=|(?<![<\-])<(?![<=])|(?<![>\-])>(?![>=]))\s*
                        (?: (?:cpp::lang::)?(?:String|Int64|Int)::toString\s*\(
                          | (?:(?:cpp::lang::)?String\s*\(\s*)?(?:u8|[uUL])?"\s*[-+]?[0-9]+\s*"
                        )}gx) {
        my $line = 1 + (substr($text, 0, $-[0]) =~ tr/\n//);
        (my $hit = $&) =~ s/\s+/ /g;
        print "$file:$line: $hit\n";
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
  actual=$(scan "$dir/sample.cpp" || true)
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
  actual=$(scan_comparisons "$dir/compare.cpp" || true)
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
if ! scan "${files[@]}"; then
  echo "SQL text in a string literal above: build the statement from the table classes (relmap)" >&2
  status=1
fi
if ! scan_comparisons "${files[@]}"; then
  echo "a number written as text in a comparison above: compare the column with the number through" \
    "tqEquals, tqNotEquals, tqLess, tqLessOrEqual, tqGreater or tqGreaterOrEqual (core/queries.h)" >&2
  status=1
fi
[ "$status" -eq 0 ] || exit 1
echo "no SQL text and no number written as text in a comparison in ${#files[@]} files"
