#!/bin/sh
# Installs the Debian packages the build needs, when they are missing.
# Usage: tools/install-deps.sh build|test|demo|package
set -e
pkgs="g++ cmake ninja-build pkg-config libncurses-dev scdoc"
case "$1" in
  test) pkgs="$pkgs libgtest-dev libvterm-dev faketime libfaketime libbenchmark-dev wamerican \
    clang-14 libclang-rt-14-dev man-db dpkg-dev lintian strace fuse3 libfuse3-dev binkd \
    git iproute2 chromium python3" ;;
  demo) pkgs="$pkgs wamerican" ;;
  package) pkgs="$pkgs dpkg-dev" ;;
esac
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
# Another apt (an upgrade, another engineer's install) may hold the lock:
# wait for it rather than fail.
lock="-o DPkg::Lock::Timeout=600"
$sudo apt-get $lock update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get $lock install -y -qq $missing
