#!/bin/sh
# Records the scripted call of tests/stream/record_call.cpp into build/stream
# and, given an earlier recording, compares the two byte for byte.
# Usage: tools/check-stream.sh [earlier-recording-dir]
set -e
cd "$(dirname "$0")/.."
ninja -C build record_call >/dev/null
rm -rf build/stream
build/tests/record_call build/stream
if [ -n "$1" ]; then
  diff -r "$1" build/stream && echo "same bytes as $1"
fi
