#!/bin/sh
# Installs the Debian packages the build needs, only those that are missing.
# Quiet and idempotent when everything is present.
set -eu

PACKAGES="cmake g++ libgtest-dev libsqlite3-dev libjsoncpp-dev libtinyxml-dev \
libflatbuffers-dev flatbuffers-compiler openjdk-17-jdk-headless \
clang libclang-rt-14-dev libbenchmark-dev pkgconf"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
