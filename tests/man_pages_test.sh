#!/bin/sh
# The manual pages render with man -l without a warning, and name every
# switch, command and field the programs accept, as the programs list them
# themselves: gb53 --help (its switch table), gb53setup --help (its command
# table), 'config show' and 'slot show' (the field tables).
# Usage: man_pages_test.sh <gb53> <gb53setup> <gb53 page> <gb53setup page>
set -u
gb53=$(readlink -f "$1") setup=$(readlink -f "$2") door_page=$3 setup_page=$4
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# Rendered without hyphenation or justification, so each name stays whole.
render() {
    LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings --nh --nj -l "$1" >"$2" 2>"$2.err" ||
        fail "man -l $1 failed"
    [ -s "$2.err" ] && fail "man -l $1 warns: $(cat "$2.err")"
    [ -s "$2" ] || fail "man -l $1 renders nothing"
}
render "$door_page" "$tmp/door.txt"
render "$setup_page" "$tmp/setup.txt"

# scdoc leaves markup it cannot pair as it is (an underline right after a
# bold word, a lone star): no page may show such leftovers.
for page in "$tmp/door.txt" "$tmp/setup.txt"; do
    left=$(grep -nE '_[A-Za-z0-9]+_([^A-Za-z0-9_]|$)|\*[A-Za-z0-9][^*]*\*' "$page")
    [ -z "$left" ] || fail "$(basename "$page" .txt) page shows scdoc markup: $left"
done

# Whether a rendered page holds the text as a whole word (or phrase).
names() {
    grep -qF -- "$2" "$1" &&
        grep -E -- "(^|[^A-Za-z0-9/-])$(printf '%s' "$2" | sed 's/[].[*^$/]/\\&/g')([^A-Za-z0-9]|$)" "$1" >/dev/null
}

"$gb53" --help >"$tmp/door-help" || fail "gb53 --help exits with $?"
switches=$(sed -n 's|^  \(/[A-Z0-9?]*\) .*|\1|p' "$tmp/door-help")
[ -n "$switches" ] || fail "gb53 --help lists no switch"
for s in $switches; do
    names "$tmp/door.txt" "$s" || fail "gb53(6) does not name the switch $s"
done
grep -q 'gb53(6)' "$tmp/door-help" || fail "gb53 --help does not point to gb53(6)"

"$setup" --help >"$tmp/setup-help" || fail "gb53setup --help exits with $?"
commands=$(sed -n 's|^  gb53setup \([a-z]*\)\( [a-z][a-z]*\)\{0,1\}\( .*\)\{0,1\}$|\1\2|p' \
    "$tmp/setup-help" | sed 's/ /_/')
[ -n "$commands" ] || fail "gb53setup --help lists no command"
for c in $commands; do
    phrase=$(printf '%s' "$c" | tr _ ' ')
    names "$tmp/setup.txt" "gb53setup $phrase" || fail "gb53setup(8) does not name '$phrase'"
done
grep -q 'gb53setup(8)' "$tmp/setup-help" || fail "gb53setup --help does not point to gb53setup(8)"

(cd "$tmp" && "$setup" config create fields.cfg && "$setup" config show fields.cfg) \
    >"$tmp/config-show" || fail "gb53setup config show failed"
(cd "$tmp" && "$setup" slot show 1) >"$tmp/slot-show" || fail "gb53setup slot show failed"
fields=$(sed -n 's|^\([A-Za-z0-9]*\)=.*|\1|p' "$tmp/config-show" "$tmp/slot-show")
[ "$(echo "$fields" | wc -l)" -gt 30 ] || fail "too few fields listed: $fields"
for f in $fields; do
    names "$tmp/setup.txt" "$f" || fail "gb53setup(8) does not name the field $f"
done

exit $failed
