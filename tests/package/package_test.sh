#!/usr/bin/env bash
# The Debian package of a build folder: its name, its files, its control fields, the manual pages it
# ships against verodero-cli's --help, and the bash completion it ships, run as bash runs it.
#
#   package_test.sh CPACK BUILD_DIR
#
# Builds the package with CPack from what BUILD_DIR has built (nothing is rebuilt) into a temporary
# folder, and checks what is inside it rather than the build folder.
set -euo pipefail

cpack=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack did not make the package" >&2
  exit 1
fi
debs=("$work"/out/*.deb)
deb=${debs[0]}
dpkg-deb -x "$deb" "$work/root"
cli="$work/root/usr/bin/verodero-cli"

# --- name and control fields -----------------------------------------------------------------------
version=$(dpkg-deb -f "$deb" Version)
expected_name="verodero_${version}_$(dpkg --print-architecture).deb"
if [ ${#debs[@]} -ne 1 ] || [ "$(basename "$deb")" != "$expected_name" ]; then
  fail "package file: $(cd "$work/out" && echo *.deb), expected $expected_name"
fi
[ "$("$cli" --version)" = "verodero-cli $version" ] ||
  fail "verodero-cli --version says '$("$cli" --version)', the package's version is $version"

# field  pattern (extended regular expression) its value must match
while read -r field pattern; do
  value=$(dpkg-deb -f "$deb" "$field")
  [[ $value =~ $pattern ]] || fail "$field: '$value' does not match $pattern"
done <<'EOF'
Package      ^verodero$
Section      ^web$
Maintainer   ^verodero developers <verodero@users\.noreply\.invalid>$
Description  ^collect search-engine result links and titles for keywords
Description  按关键词采集搜索引擎网址
Depends      (^|, )libcurl4( |,|$)
Depends      (^|, )libicu[0-9]+( |,|$)
Depends      (^|, )libpcre2-16-0( |,|$)
Depends      (^|, )libxml2( |,|$)
Depends      (^|, )libqt6widgets6( |,|$)
Depends      (^|, )qt6-qpa-plugins( |,|$)
Recommends   (^|, )fonts-wqy-zenhei \| fonts-noto-cjk( |,|$)
EOF

# --- files ---------------------------------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./||; s|/$||' >"$work/files.txt"
for file in usr/bin/verodero usr/bin/verodero-cli usr/share/applications/verodero.desktop \
  usr/share/icons/hicolor/scalable/apps/verodero.svg usr/share/man/man1/verodero-cli.1.gz \
  usr/share/man/man1/verodero.1.gz usr/share/bash-completion/completions/verodero-cli; do
  grep -qxF "$file" "$work/files.txt" || fail "the package lacks /$file"
done
# Removing the package leaves nothing only when dpkg knows every file it put there: all under /usr, no
# configuration files, no scripts that make files of their own.
outside=$(grep -v -e '^usr' -e '^$' "$work/files.txt" | tr '\n' ' ' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -vx -e '' -e control -e md5sums >"$work/extra.txt" &&
  fail "control members besides control and md5sums: $(tr '\n' ' ' <"$work/extra.txt")"

# --- manual pages --------------------------------------------------------------------------------------
# The option names of --help: the lines indented a little that begin with "-", up to the description.
"$cli" --help | sed -n 's/^ \{1,10\}\(-[^ ].*\)/\1/p' | sed 's/  .*//' |
  grep -oE '(^|, )-{1,2}[[:alnum:]][[:alnum:]-]*' | sed 's/^, //' | sort -u >"$work/options.txt"
[ "$(wc -l <"$work/options.txt")" -ge 10 ] || fail "found only $(wc -l <"$work/options.txt") options in --help"

# render PAGE: the page as man shows it, in a UTF-8 locale, wide enough that no option line wraps.
# man's warnings (bad requests, unknown characters) are failures.
render() {
  LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -l "$work/root/usr/share/man/man1/$1" 2>"$work/man.err" || true
  [ -s "$work/man.err" ] && fail "man -l $1: $(head -n 3 "$work/man.err")"
  return 0
}
render verodero-cli.1.gz >"$work/cli.txt"
render verodero.1.gz >"$work/window.txt"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' FILES EXAMPLES 'SEE ALSO'; do
  grep -qx "$section" "$work/cli.txt" || fail "verodero-cli.1 has no $section section"
done
sed -n '/^OPTIONS$/,/^[A-Z]/p' "$work/cli.txt" >"$work/cli-options.txt"
missing=()
while read -r option; do
  grep -qE -- "(^|[ ,])$option( |,|$)" "$work/cli-options.txt" || missing+=("$option")
done <"$work/options.txt"
[ ${#missing[@]} -eq 0 ] || fail "verodero-cli.1 OPTIONS lacks ${missing[*]} of --help"
grep -q -- '--pause SECONDS' "$work/cli.txt" || fail "verodero-cli.1 does not show the value of --pause"
grep -q '#网址#' "$work/cli.txt" || fail "verodero-cli.1 lost the Chinese text of --help"
grep -q 'verodero.ini' "$work/cli.txt" || fail "verodero-cli.1 does not name verodero.ini"
grep -q 'verodero-cli(1)' "$work/window.txt" || fail "verodero.1 does not point to verodero-cli(1)"

# --- bash completion -----------------------------------------------------------------------------------
mkdir -p "$work/fixture/pages"
: >"$work/fixture/words.txt"
# completes EXPECTED WORD...: completing the last WORD after "verodero-cli WORD..." offers exactly the
# words of EXPECTED, in any order. The program is found on PATH, as an installed one would be.
sorted() { printf '%s\n' "$@" | grep -v '^$' | sort | tr '\n' ' ' || true; }
completes() {
  local expected=$1 got
  shift
  got=$(cd "$work/fixture" && PATH="$work/root/usr/bin:$PATH" bash --norc --noprofile -c '
    source "$1"
    shift
    COMP_WORDS=(verodero-cli "$@")
    COMP_CWORD=$#
    _verodero_cli verodero-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$work/root/usr/share/bash-completion/completions/verodero-cli" "$@")
  # shellcheck disable=SC2086 # the words are split on purpose; none holds a blank
  got=$(sorted $got) expected=$(sorted $expected)
  [ "$got" = "$expected" ] || fail "completing verodero-cli $* offers '$got', expected '$expected'"
}
all_options=$(tr '\n' ' ' <"$work/options.txt")
long_options=$(grep -- '^--' "$work/options.txt" | tr '\n' ' ')
completes "$long_options" --
completes "$all_options" -q -
completes "--engine" --eng
completes "baidu 360 sogou google bing" -e ''
completes "baidu 360 sogou google bing" --engine ''
completes "google" --engine = g  # --engine=g as bash splits it
completes "sogou" -p 2 -e s
completes "classic current pages words.txt" --profiles ''
completes "classic current" --print-profiles ''
completes "template csv jsonl" --format ''
completes "gbk utf-8" --encoding ''
completes "pages words.txt" --keywords ''
completes "words.txt" --settings w
completes "pages" -d ''
completes "pages" --keep-pages p
completes "" -t ''  # a template is the user's to type
completes "" --pages ''
completes "" 外星人 ''  # keywords
completes "" -- --e  # after -- every word is a keyword

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package $(basename "$deb"): files, fields, manual pages and completion as expected"
