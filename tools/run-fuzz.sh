#!/bin/sh
# Builds the libFuzzer targets (clang, in build-fuzz/) and runs each for a
# short fixed time over a seed corpus of valid files: the committed seeds of
# tests/fuzz/seeds, and a configuration and a dictionary made by gb53setup.
# The seeds of the line's and the socket's readers were recorded from real
# sessions: a telnet client's negotiation and typing, a terminal's cursor
# report, a node's frames to a watcher and a tool's to the node.
# Usage: tools/run-fuzz.sh [seconds per target, default 10] [target...]
# (every target when none is named; tools/run-fuzz.sh 600 utf8 telnet
# cursor_report node_frame gives the line's and the socket's readers ten
# minutes each)
set -e
cd "$(dirname "$0")/.."
seconds=${1:-10}
[ $# -gt 0 ] && shift
targets=${*:-config drop_file player_file slot today record dictionary word_list league_packet \
  utf8 telnet cursor_report node_frame}
root=$(pwd)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DGB53_FUZZ=ON -DGB53_WERROR=ON -DBUILD_TESTING=OFF >/dev/null
ninja -C build-fuzz

work="$root/build-fuzz/fuzz-run"
rm -rf "$work"
mkdir -p "$work/made" "$work/artifacts"
setup="$root/build-fuzz/gb53setup"
(
  cd "$work/made"
  "$setup" config create gb53.cfg bbsType=4 dropFilePath=DOOR.SYS >/dev/null
  printf 'able\nace\nazure\ni\na\nrock\nroll\n'"don't"'\nzoo\nzebra\nthe\nquick\n' >words.txt
  "$setup" dictionary build words.dic words.txt >/dev/null
)

passed=0
failed=0
for target in $targets; do
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  [ -d "tests/fuzz/seeds/$target" ] && cp "tests/fuzz/seeds/$target"/* "$corpus"/
  case $target in
    config) cp "$work/made/gb53.cfg" "$corpus"/ ;;
    dictionary) cp "$work/made/words.dic" "$corpus"/ ;;
  esac
  echo "fuzzing $target for ${seconds}s"
  if ! "build-fuzz/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/$target-" "$corpus" \
      >"$work/$target.log" 2>&1; then
    echo "FAILED: $target (see $work/$target.log)"
    tail -40 "$work/$target.log"
    failed=$((failed + 1))
  else
    grep -E '^Done' "$work/$target.log" | tail -1
    passed=$((passed + 1))
  fi
done
echo "fuzzing: $passed passed, $failed failed"
[ $failed -eq 0 ]
