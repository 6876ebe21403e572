#!/bin/sh
# Builds the door and runs every test: the normal build, then the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, then each reader's
# fuzzer for a short fixed time, then the README's install commands on a
# fresh clone and the upgrade from the previous release.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh test
# No test or tool may write into the source tree: what git sees now is what
# it must see at the end.
before=$(git status --porcelain 2>/dev/null || true)
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGB53_BENCH=ON \
  -DGB53_WERROR=ON -DBUILD_TESTING=ON >/dev/null
ninja -C build
ctest --test-dir build --output-on-failure -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGB53_SANITIZE=ON \
  -DGB53_WERROR=ON -DBUILD_TESTING=ON >/dev/null
ninja -C build-asan
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j "$jobs"
tools/run-fuzz.sh 10
tools/check-install.sh
JOBS=$jobs tools/check-upgrade.sh build
after=$(git status --porcelain 2>/dev/null || true)
if [ "$after" != "$before" ]; then
  echo "run-tests: the tests changed the source tree:"
  echo "$after"
  exit 1
fi
