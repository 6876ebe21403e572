#!/bin/sh
# The upgrade from the previous release, as README "Upgrading" gives it: the
# release NEWS.md names below the top entry is built in a clone outside the
# tree (the door and gb53setup only), a league of a hub and two boards runs
# on it (calls played on pseudo-terminals, months exported, scores and
# standings carried by binkd), then this tree's build is installed over it a
# machine at a time:
#   1. board A's first machine: its files read, every player and slot kept,
#      a caller on each build at once in one folder (the rolling upgrade),
#      what the new build wrote read by the old; board A (new) and the hub
#      (old) exchange scores and standings;
#   2. the hub: board B (old) and the hub (new) exchange them;
#   3. the rest: nothing refused or kept aside anywhere.
# Usage: tools/check-upgrade.sh [build folder]  (default build/, with tests built)
set -u
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd) || exit 1
play=$build/tests/play_call
binkd=/usr/sbin/binkd
for need in "$build/gb53" "$build/gb53setup" "$play" "$binkd"; do
    [ -x "$need" ] || { echo "check-upgrade: $need is missing (build with -DBUILD_TESTING=ON)"; exit 1; }
done
previous=$(sed -n 's/^## \([0-9.]*\) ([0-9-]*, commit \([0-9a-f]*\)).*/\1 \2/p' "$src/NEWS.md" | head -1)
[ -n "$previous" ] || { echo "check-upgrade: NEWS.md names no release with its commit"; exit 1; }
release=${previous% *} commit=${previous#* }

tmp=$(mktemp -d /tmp/gb53-upgrade-XXXXXX) || exit 1
cleanup() {
    [ -f "$tmp/mail/hub/binkd.pid" ] && kill "$(cat "$tmp/mail/hub/binkd.pid")" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "check-upgrade: FAIL: $*"
    exit 1
}
step() { echo "check-upgrade: $*"; }

# ---- The previous release, built lean outside the tree.
step "building $release ($commit)"
git clone -q --no-checkout "$src" "$tmp/src" && git -C "$tmp/src" checkout -q "$commit" ||
    fail "commit $commit of $release is not in this clone (a shallow clone? git fetch --unshallow)"
cmake -S "$tmp/src" -B "$tmp/old" -G Ninja -DBUILD_TESTING=OFF -DGB53_HARDEN=OFF >"$tmp/old.log" 2>&1 &&
    ninja -C "$tmp/old" -j"${JOBS:-6}" gb53 gb53setup >>"$tmp/old.log" 2>&1 ||
    { cat "$tmp/old.log"; fail "the build of $release failed"; }

# Each machine's installed programs: /usr/games/gb53 and /usr/bin/gb53setup
# stand here in one folder per machine.
install_build() { # <from folder> <machine>
    mkdir -p "$tmp/$2" && install -m 755 "$1/gb53" "$1/gb53setup" "$tmp/$2/" ||
        fail "cannot install into $2"
}
for machine in hub a1 a2 b; do install_build "$tmp/old" "$machine"; done

setup() { # <machine> <board> <arguments...>
    machine=$1 board=$2
    shift 2
    out=$tmp/setup-$machine-$board.out
    (cd "$tmp/$board" && "$tmp/$machine/gb53setup" "$@") >"$out" 2>&1 ||
        { cat "$out"; fail "gb53setup $* on $machine in $board"; }
    cat "$out"
}

# A call of <first last> on <node> of <board> through <machine>'s door: the
# slot's puzzle solved after one miss, a new one entered.
call() { # <machine> <board> <node> <first> <last> <slot> <next puzzle>
    machine=$1 board=$2 node=$3 slot=$6
    printf 'TEST BBS\r\nJANE\r\nDOE\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\n%s\r\n%s\r\nTOWN\r\n1\r\n100\r\n60\r\n-1\r\n' \
        "$4" "$5" >"$tmp/$board/$node/DORINFO1.DEF"
    puzzle=$(setup "$machine" "$board" slot show "$slot" | sed -n 's/^puzzle=//p')
    guesses=$(printf '%s' "$puzzle" | fold -w1 | grep '[A-Z]' | awk '!seen[$0]++' | tr -d '\n')
    case "$puzzle" in *Q*) miss=J ;; *) miss=Q ;; esac
    "$play" "$tmp/$machine/gb53" "$tmp/$board" "$node.cfg" "$slot" "$miss$guesses" "$7" \
        >"$tmp/call-$board-$node.log" 2>&1 ||
        { cat "$tmp/call-$board-$node.log"; fail "$4 $5's call on $board $node through $machine"; }
}

# What a build's gb53setup reads of a board: every record field, slot line
# and player (name, solved, failed, champion scores, score).
reading() { # <machine> <board>
    setup "$1" "$2" config show node1.cfg | grep -v '^#' | sort
    for n in 1 2 3 4 5; do setup "$1" "$2" slot show "$n" | grep -v '^#'; done
    setup "$1" "$2" players list | awk 'substr($0, 1, 2) != "  " && NF >= 9 && $0 !~ /^(#|NAME)/ {
        n = split($0, f, " "); print f[n-6], f[n-5], f[n-4], f[n-3], substr($0, 1, 26) }' | sort
}
# Every line the old build reads is read the same by the new one.
same_reading() { # <old build's machine> <new build's machine> <board> <when>
    reading "$1" "$3" >"$tmp/read-old"
    reading "$2" "$3" >"$tmp/read-new"
    LC_ALL=C sort "$tmp/read-old" >"$tmp/sorted-old"
    LC_ALL=C sort "$tmp/read-new" >"$tmp/sorted-new"
    missing=$(LC_ALL=C comm -23 "$tmp/sorted-old" "$tmp/sorted-new")
    [ -z "$missing" ] || fail "$4: $2's build reads $3 otherwise than $1's: $missing"
    [ "$(grep -c . "$tmp/read-old")" -gt 40 ] || fail "$4: too little read of $3"
}

# ---- A league on the previous release: the hub, board A (two machines on
# one folder, nodes 1 and 2), board B.
port=$(awk 'BEGIN { srand(); print 20000 + int(rand() * 30000) }')
mailer() { # <name> <address> <node lines>
    dir=$tmp/mail/$1
    mkdir -p "$dir/out" "$dir/in" "$dir/insecure" "$dir/tmp" "$dir/box2" "$dir/box3" "$dir/fromhub"
    printf 'domain league %s/out 99\naddress %s@league\nsysname "%s"\nsysop "Sysop"\nlocation "Here"\nnodeinfo "115200,TCP,BINKP"\niport %s\nlisten 127.0.0.1\npid-file %s/binkd.pid\ninbound %s/in\ninbound-nonsecure %s/insecure\ntemp-inbound %s/tmp\nlog %s/binkd.log\nloglevel 4\nconlog 0\nkill-old-bsy 1h\nrescan-delay 1\n%s\n' \
        "$dir" "$2" "$2" "$port" "$dir" "$dir" "$dir" "$dir" "$dir" "$3" >"$dir/binkd.cfg"
}
hubmail=$tmp/mail/hub
mailer hub 99:1/1 "node 99:1/2@league - secretA - - $hubmail/box2
node 99:1/3@league - secretB - - $hubmail/box3"
mailer a 99:1/2 "node 99:1/1@league 127.0.0.1:$port secretA - - $tmp/mail/a/fromhub"
mailer b 99:1/3 "node 99:1/1@league 127.0.0.1:$port secretB - - $tmp/mail/b/fromhub"
"$binkd" -D "$hubmail/binkd.cfg" >/dev/null 2>&1 || fail "binkd did not start"
tries=0
until ss -ltn | grep -q "127.0.0.1:$port "; do
    tries=$((tries + 1))
    [ $tries -gt 50 ] && fail "the hub's binkd does not listen on $port"
    sleep 0.1
done

make_board() { # <board> <address> <name> <nodes...>
    board=$1 address=$2 name=$3
    shift 3
    mkdir -p "$tmp/$board"
    for node in "$@"; do
        mkdir -p "$tmp/$board/$node"
        setup a1 "$board" config create "$node.cfg" bbsType=1 "dropFilePath=$node/DORINFO1.DEF" \
            puzzleCount=5 logPath=gb53.log >/dev/null
    done
    n=1
    for puzzle in "HELLO WORLD" "GOOD MORNING" "PAPER TIGER" "SILVER LINING" "OPEN SESAME"; do
        setup a1 "$board" slot set $n "puzzle=$puzzle" >/dev/null
        n=$((n + 1))
    done
    mail=$tmp/mail/$board
    setup a1 "$board" league join league=GBL "address=$address" hub=99:1/1 "outbound=$mail/out" \
        "inbound=$mail/fromhub" "insecure=$mail/insecure" "board=$name" \
        "bulletin=$tmp/$board/league.txt" >/dev/null
}
make_board a 99:1/2 "Board A" node1 node2
make_board b 99:1/3 "Board B" node1
mkdir -p "$tmp/hub"
setup hub hub config create gb53.cfg >/dev/null
setup hub hub league join league=GBL address=99:1/1 hub=99:1/1 "outbound=$hubmail/out" \
    "insecure=$hubmail/insecure" "board=The Hub" flavour=hold \
    "node=2 99:1/2 $hubmail/box2 Board A" "node=3 99:1/3 $hubmail/box3 Board B" >/dev/null

# A month of scores from each board to the hub and the standings back, each
# side through its own machine's gb53setup; binkd carries the packets.
exchange() { # <hub machine> <board A machine> <board B machine> <when>
    setup "$2" a league export >/dev/null
    setup "$3" b league export >/dev/null
    for board in a b; do
        "$binkd" -p -P 99:1/1@league "$tmp/mail/$board/binkd.cfg" >/dev/null 2>&1 ||
            fail "$4: binkd of board $board"
    done
    setup "$1" hub league merge >"$tmp/merge.out" || fail "$4: merge"
    grep -q "counted for board 2" "$tmp/merge.out" || fail "$4: the hub did not count board A: $(cat "$tmp/merge.out")"
    grep -q "counted for board 3" "$tmp/merge.out" || fail "$4: the hub did not count board B: $(cat "$tmp/merge.out")"
    for board in a b; do
        "$binkd" -p -P 99:1/1@league "$tmp/mail/$board/binkd.cfg" >/dev/null 2>&1 ||
            fail "$4: binkd of board $board"
    done
    setup "$2" a league import >"$tmp/import-a.out"
    setup "$3" b league import >"$tmp/import-b.out"
    for board in a b; do
        grep -q "installed the standings" "$tmp/import-$board.out" ||
            fail "$4: board $board installed no standings: $(cat "$tmp/import-$board.out")"
    done
    for who in ALICE BOB CAROL; do
        setup "$3" b league show | grep -q "$who" || fail "$4: board B's standings lack $who"
        setup "$2" a league show | grep -q "$who" || fail "$4: board A's standings lack $who"
    done
}

step "a league on $release"
call a1 a node1 ALICE ADAMS 1 "THE NEXT PUZZLE"
call a2 a node2 BOB BAKER 2 "ANOTHER PUZZLE"
call b b node1 CAROL COOK 1 "THE THIRD PUZZLE"
exchange hub a1 b "all on $release"
reading a1 a >"$tmp/before-upgrade"

# ---- 1. Board A's first machine upgraded.
step "board A's first machine upgraded"
install_build "$build" a1
same_reading a2 a1 a "the new build on the old files"
reading a2 a | cmp -s "$tmp/before-upgrade" - || fail "the new build's reading changed board A"
call a1 a node1 ALICE ADAMS 2 "A NEWER PUZZLE"
# The rolling upgrade: a caller on each build at once, on one folder.
call a2 a node2 BOB BAKER 3 "OLD BUILD PUZZLE" &
old_call=$!
call a1 a node1 DAVE DRAKE 4 "NEW BUILD PUZZLE"
wait $old_call || fail "the old build's caller during the new build's call"
same_reading a2 a1 a "the old build on what the new one wrote"
setup a2 a players list | grep -q 'DAVE DRAKE' || fail "the old build does not list DAVE"
call a2 a node2 DAVE DRAKE 5 "BACK ON THE OLD ONE"
exchange hub a1 b "board A on the new build, the hub on $release"

# ---- 2. The hub upgraded; board B still old.
step "the hub upgraded"
install_build "$build" hub
exchange hub a1 b "the hub on the new build, board B on $release"
setup hub hub league show >/dev/null

# ---- 3. Everything upgraded.
step "every machine upgraded"
install_build "$build" a2
install_build "$build" b
call b b node1 CAROL COOK 2 "LAST OF THE DAY"
exchange hub a1 b "all upgraded"
for dir in hub a b; do
    for aside in bad newer late; do
        left=$(find "$tmp/$dir/league/$aside" -type f 2>/dev/null)
        [ -z "$left" ] || fail "$dir kept packets aside in league/$aside: $left"
    done
done
grep -qi "error\|invalid" "$tmp/a/gb53.log" && fail "board A's log: $(grep -i 'error\|invalid' "$tmp/a/gb53.log")"
step "passed: $release to $("$build/gb53" --version | head -1)"
