#!/bin/sh
# A sysop's first build: clones the committed tree into a temporary folder,
# runs the build commands of the README's "Installing" section there exactly
# as written, installs into a temporary prefix in place of the system one,
# tries both programs and uninstalls them as the README says. Then the same clone's Release build with the tests must
# compile without a warning.
set -e
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The first sh block after "## Installing".
sed -n '/^## Installing/,/^## [^I]/p' README.md |
  awk '/^```sh$/ && !done { inside = 1; next } inside && /^```$/ { inside = 0; done = 1 } inside' \
  >"$tmp/block"
install_line='sudo cmake --install build'
grep -q "^$install_line" "$tmp/block" || {
  echo "check-install: the README's Installing block has no '$install_line'" >&2
  exit 1
}
grep -v -e "^$install_line" -e '^#' "$tmp/block" >"$tmp/build.sh"
grep -q '^cmake -S' "$tmp/build.sh" && grep -q '^ninja' "$tmp/build.sh" || {
  echo "check-install: the README's Installing block has no build commands" >&2
  exit 1
}

git clone -q --no-checkout . "$tmp/src"
git -C "$tmp/src" checkout -q "$(git rev-parse HEAD)"
echo "check-install: README's build commands on a fresh clone of $(git rev-parse --short HEAD):"
sed 's/^/  /' "$tmp/build.sh"
(cd "$tmp/src" && sh -ex "$tmp/build.sh") >"$tmp/build.log" 2>&1 || {
  cat "$tmp/build.log"
  echo "check-install: the README's build commands failed" >&2
  exit 1
}
cmake --install "$tmp/src/build" --prefix "$tmp/prefix" >/dev/null

fail() {
  echo "check-install: $1" >&2
  exit 1
}
[ -x "$tmp/prefix/bin/gb53" ] || fail "gb53 was not installed"
[ -x "$tmp/prefix/bin/gb53setup" ] || fail "gb53setup was not installed"
mkdir "$tmp/work"
(cd "$tmp/work" && "$tmp/prefix/bin/gb53setup" config create gb53.cfg bbsName="Install Check") \
  >/dev/null || fail "the installed gb53setup cannot create a configuration"
(cd "$tmp/work" && "$tmp/prefix/bin/gb53setup" config show gb53.cfg) | grep -q "Install Check" ||
  fail "the installed gb53setup does not show the configuration it made"
# On a terminal, as a sysop would try it: the start-up error is shown there.
status=0
(cd "$tmp/work" && TERM=xterm script -qec "$tmp/prefix/bin/gb53" /dev/null </dev/null >out 2>&1) ||
  status=$?
[ "$status" -eq 1 ] || fail "the installed gb53 without arguments exited $status, not 1"
grep -q "Command Line Error" "$tmp/work/out" || fail "the installed gb53 did not report its command line"

# The README's uninstall: every file the install manifest lists, removed.
cp "$tmp/src/build/install_manifest.txt" "$tmp/installed.txt"
xargs -d '\n' rm -f <"$tmp/installed.txt"
[ ! -e "$tmp/prefix/bin/gb53" ] && [ ! -e "$tmp/prefix/bin/gb53setup" ] ||
  fail "removing the files of install_manifest.txt left the programs installed"

# The tests build clean with warnings as errors in Release too.
cmake -S "$tmp/src" -B "$tmp/src/build" -DGB53_WERROR=ON -DBUILD_TESTING=ON >/dev/null
ninja -C "$tmp/src/build" >"$tmp/build.log" 2>&1 || {
  cat "$tmp/build.log"
  fail "the Release build of the tests stopped on a warning or an error"
}
echo "check-install: gb53 and gb53setup built, installed and run; Release tests build clean"
