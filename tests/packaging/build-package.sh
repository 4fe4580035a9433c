#!/usr/bin/env bash
# build-package.sh <source-dir> <build-dir> <out-dir>
#
# Builds the .deb as the README tells a user to (dpkg-buildpackage -us -uc -b), from a copy
# of the source tree, so that neither the tree nor the folder above it gets the build's
# leftovers. Leaves <out-dir>/orvantis_<version>_<arch>.deb for the other package checks.
set -euo pipefail

source_dir=$(realpath "$1")
build=$(realpath "$2")
out=$3

rm -rf "$out"
mkdir -p "$out/src"
# Everything of the tree but version control and build folders, committed or not: what is
# checked is the tree as it stands.
tar -C "$source_dir" --exclude-vcs --exclude=./build --exclude='./build-*' --exclude='./obj-*' \
    --exclude=./screenshots --exclude="./${build#"$source_dir"/}" -cf - . | tar -C "$out/src" -xf -

# A compiler cache, when there is one, makes a second build of the same tree quick.
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
started=$(date +%s)
# At most two compiler jobs: test machines are shared.
(cd "$out/src" && dpkg-buildpackage -us -uc -b -j2) >"$out/build.log" 2>&1 || {
    tail -n 60 "$out/build.log" >&2
    echo "FAIL: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
    exit 1
}
echo "dpkg-buildpackage took $(($(date +%s) - started)) s"

debs=("$out"/orvantis_*.deb)
if [[ ! -f ${debs[0]} ]]; then
    echo "FAIL: dpkg-buildpackage made no orvantis_*.deb" >&2
    exit 1
fi
dpkg-deb --info "${debs[0]}"
dpkg-deb --contents "${debs[0]}"
