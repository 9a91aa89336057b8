#!/usr/bin/env bash
# Fails unless the sources compiled with the CP932 execution character set
# (cmake/cp932_sources.txt) are exactly those whose plain string or character literals
# hold text beyond ASCII, and no header holds such a literal (it would take the
# character set of whichever source includes it). Comments, u8/u/U/L and raw literals
# do not count.
set -u
root=${1:-.}
cd "$root" || exit 1

found=$(find action bench engine game main platform puzzle story tests tools ui \
  \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 perl -e '
  for my $file (@ARGV) {
    open(my $in, "<:raw", $file) or die "$file: $!";
    local $/;
    my $text = <$in>;
    close $in;
    while ($text =~ m{\G(?:
        //[^\n]*
      | /\*.*?\*/
      | (?:u8|u|U|L)?R"([^(\s]*)\(.*?\)\1"
      | (u8|u|U|L)?("(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27)
      | [A-Za-z_][A-Za-z_0-9]*
      | \.?[0-9](?:[eEpP][+-]|\x27[A-Za-z_0-9]|[A-Za-z_0-9.])*
      | .
      )}gsx) {
      if (defined $3 && !defined $2 && $3 =~ /[\x80-\xFF]/) { print "$file\n"; last; }
    }
  }')
listed=$(grep -v '^#' cmake/cp932_sources.txt | grep -v '^$' | sort)

status=0
missing=$(comm -23 <(echo "$found") <(echo "$listed"))
if [ -n "$missing" ]; then
  echo "literals beyond ASCII in sources not listed in cmake/cp932_sources.txt:"
  echo "$missing"
  status=1
fi
extra=$(comm -13 <(echo "$found") <(echo "$listed"))
if [ -n "$extra" ]; then
  echo "listed in cmake/cp932_sources.txt, but no literal beyond ASCII:"
  echo "$extra"
  status=1
fi
headers=$(echo "$found" | grep '\.h$')
if [ -n "$headers" ]; then
  echo "headers with literals beyond ASCII (spell them in bytes):"
  echo "$headers"
  status=1
fi
[ $status -eq 0 ] && echo "CP932 sources: $(echo "$listed" | wc -l), as listed"
exit $status
