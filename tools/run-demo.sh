#!/bin/sh
# Builds the door and starts a local game in demo/, with a default
# configuration, a dictionary made from Debian's word list and the slots
# seeded with the built-in puzzles.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh demo
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build gb53 gb53setup
mkdir -p demo
cd demo
[ -f words.dic ] || ../build/gb53setup dictionary build words.dic /usr/share/dict/words
if [ ! -f gb53.cfg ]; then
  ../build/gb53setup config create gb53.cfg
  ../build/gb53setup config set gb53.cfg dictionaryPath=words.dic \
    spellCheckSlots=1111111111111111111111111
fi
../build/gb53setup slot seed >/dev/null   # empty slots only: played ones stay
echo "A local game as the sysop: to leave, press 7 at the main menu, then Y."
exec ../build/gb53 gb53.cfg /LOCAL
