#!/bin/sh
# The Debian package: built by CPack from the build folder, unpacked into a
# temporary root (never installed), its programs run from there (a
# configuration made, a local call played to the return to the BBS on a
# pseudo-terminal), and lintian reporting no error and no hardening tag.
# Usage: package_test.sh <build folder> <version>
set -u
build=$(readlink -f "$1") version=$2
tmp=$(mktemp -d) || exit 1
trap 'kill "$door" 2>/dev/null; rm -rf "$tmp"' EXIT
door=""
fail() {
    echo "FAIL: $*"
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; fail "cpack -G DEB failed"; }
deb="$tmp/out/gibbetron_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$tmp/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = gibbetron ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version)"
[ "$(field Section)" = games ] || fail "section $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
case "$(field Depends)" in
    *libncursesw6*) ;;
    *) fail "the dependencies lack ncurses: $(field Depends)" ;;
esac

# Nothing outside /usr and no maintainer scripts: installing and removing
# it never touches a sysop's working directory.
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -vx '\./')
[ -z "$outside" ] || fail "files outside /usr: $outside"
dpkg-deb -e "$deb" "$tmp/control" || fail "dpkg-deb -e failed"
for script in preinst postinst prerm postrm config; do
    [ -e "$tmp/control/$script" ] && fail "the package has a $script script"
done

root="$tmp/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
doc="$root/usr/share/doc/gibbetron"
for f in usr/games/gb53 usr/bin/gb53setup usr/share/man/man6/gb53.6.gz \
    usr/share/man/man8/gb53setup.8.gz usr/share/doc/gibbetron/README.md \
    usr/share/doc/gibbetron/copyright usr/share/doc/gibbetron/changelog.gz \
    usr/share/doc/gibbetron/examples/gb53.cfg; do
    [ -f "$root/$f" ] || fail "the package lacks /$f"
done
# Each BBS's set-up files and the sample drop files, and every program path
# they name is one the package holds.
for f in install-xtrn.ini enigma-menu.hjson enigma-events.hjson mystic-menu.txt \
    wwiv-chain.txt league.crontab DOOR.SYS DOOR32.SYS; do
    [ -f "$doc/examples/$f" ] || fail "the package lacks /usr/share/doc/gibbetron/examples/$f"
done
for path in $(grep -ho '/usr/[a-z/]*/gb53[a-z]*' "$doc"/examples/* | sort -u); do
    [ -x "$root$path" ] || fail "an example names $path, which the package does not hold"
done
gzip -t "$root/usr/share/man/man6/gb53.6.gz" "$root/usr/share/man/man8/gb53setup.8.gz" ||
    fail "a manual page is not gzipped"

# The sysop's first steps, from the unpacked paths.
work="$tmp/work"
mkdir "$work" && cd "$work" || exit 1
"$root/usr/bin/gb53setup" config create gb53.cfg logPath=gb53.log sysopName="Jane Doe" ||
    fail "gb53setup config create failed"
"$root/usr/bin/gb53setup" config show gb53.cfg | grep -qx 'sysopName=Jane Doe' ||
    fail "gb53setup config show does not show the setting"
"$root/usr/bin/gb53setup" config show "$doc/examples/gb53.cfg" >/dev/null ||
    fail "the sample configuration is not a record gb53setup reads"
"$root/usr/games/gb53" --help | grep -q 'gb53(6)' || fail "gb53 --help"
# The programs, the package and its changelog name one release.
for program in usr/games/gb53 usr/bin/gb53setup; do
    first=$("$root/$program" --version | head -1)
    [ "$first" = "$(basename "$program") (Gibbetron) $version" ] ||
        fail "$program --version: $first"
done
top=$(gzip -dc "$doc/changelog.gz" | head -1)
[ "$top" = "gibbetron ($version) unstable; urgency=medium" ] || fail "changelog opens with $top"
[ -f "$doc/NEWS.md" ] || fail "the package lacks NEWS.md"

# A local call on a pseudo-terminal: the keys go in through a pipe as each
# screen appears in the typescript.
mkfifo "$tmp/keys"
TERM=xterm LINES=25 COLUMNS=80 script -qfec "$root/usr/games/gb53 gb53.cfg /LOCAL" \
    "$tmp/typescript" <"$tmp/keys" >/dev/null 2>&1 &
door=$!
exec 3>"$tmp/keys"
seen() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$tmp/typescript" 2>/dev/null | grep -o -- "$1" | wc -l; }
wait_for() {
    tries=0
    while [ "$(seen "$1")" -lt "$2" ]; do
        tries=$((tries + 1))
        [ $tries -gt 100 ] && fail "no '$1' (x$2) on the console after 10 s"
        sleep 0.1
    done
    sleep 0.2
}
wait_for 'RETURN:' 1 && printf '\r' >&3
wait_for 'Name:' 1 && wait_for 'RETURN:' 2 && printf '\r' >&3
wait_for 'Choice:' 1 && printf '7' >&3
wait_for 'N?' 1 && printf 'Y' >&3
wait "$door"
status=$?
door=""
exec 3>&-
[ $status -eq 8 ] || fail "the local call ended with status $status, not 8"
grep -q 'Gibbetron Activated' gb53.log && grep -q 'Gibbetron Exited' gb53.log ||
    fail "the call's block is not in the log"
[ -f Gibb.USR ] || fail "no player file was written"

# With the informational tags too: the hardening tags are among them.
lintian --display-info --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1
lint=$?
cat "$tmp/lintian.log"
[ $lint -eq 0 ] || fail "lintian reports errors"
hardening=$(grep -E '^[EWIP]: gibbetron[^:]*: hardening-' "$tmp/lintian.log")
[ -z "$hardening" ] || fail "lintian reports hardening tags: $hardening"
exit 0
