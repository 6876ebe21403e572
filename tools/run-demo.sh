#!/bin/sh
# Builds the door and starts a local game in demo/, with a default
# configuration and a dictionary made from Debian's word list.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh demo
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build gb53 gb53setup
mkdir -p demo
cd demo
[ -f gb53.cfg ] || ../build/gb53setup config create gb53.cfg
exec ../build/gb53 gb53.cfg /LOCAL
