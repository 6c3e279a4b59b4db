#!/usr/bin/env bash
# Proves that pulljson can be consumed the three usual ways: the library is
# built and installed into a scratch prefix (with `cmake --install --prefix`,
# a prefix other than the configured one, so the package files must be
# relocatable), then three small projects are built and run:
#   add_subdirectory/  the source tree as part of a parent project
#   find_package/      the installed CMake package (and a version it refuses)
#   pkg-config/        a Makefile that knows only `pkg-config pulljson`
# Each reads document.json and exits 0 only on its expected node count.
#
# Usage: run.sh [WORK_DIR]   (default: a temporary directory, removed after)
# Environment: CMAKE (the cmake to run), CMAKE_GENERATOR, CXX.
# Exit status 77 when make or pkg-config is missing (the test is skipped).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cmake=${CMAKE:-cmake}
document=$here/document.json
nodes=29  # the node count of document.json

for tool in make pkg-config; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "consume: $tool is not installed (Debian package: $tool); skipped"
        exit 77
    fi
done
if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null 2>&1; then
    export CMAKE_GENERATOR=Ninja
fi

if [ $# -ge 1 ]; then
    work=$1
    rm -rf "$work"
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
work=$(cd "$work" && pwd)
prefix=$work/prefix
jobs=$(nproc 2>/dev/null || echo 2)
started=$SECONDS

# run NAME COMMAND...: runs quietly into $work/NAME.log, shows the log on failure.
run() {
    local name=$1
    shift
    if ! "$@" >"$work/$name.log" 2>&1; then
        echo "consume: $name failed: $*"
        cat "$work/$name.log"
        exit 1
    fi
}

echo "consume: library, installed into $prefix"
run library-configure "$cmake" -S "$root" -B "$work/library" -DCMAKE_BUILD_TYPE=Release \
    -DPULLJSON_BUILD_TESTS=OFF -DPULLJSON_BUILD_TOOLS=OFF -DPULLJSON_BUILD_BENCH=OFF
run library-build "$cmake" --build "$work/library" -j "$jobs"
run library-install "$cmake" --install "$work/library" --prefix "$prefix"

echo "consume: add_subdirectory"
run add_subdirectory-configure "$cmake" -S "$here/add_subdirectory" -B "$work/add_subdirectory" \
    -DPULLJSON_SOURCE_DIR="$root"
run add_subdirectory-build "$cmake" --build "$work/add_subdirectory" -j "$jobs"
run add_subdirectory-run "$work/add_subdirectory/consume" "$document" "$nodes"

echo "consume: find_package"
run find_package-configure "$cmake" -S "$here/find_package" -B "$work/find_package" \
    -DCMAKE_PREFIX_PATH="$prefix"
found=$(sed -n 's/^pulljson_DIR:PATH=//p' "$work/find_package/CMakeCache.txt")
case $found in
    "$prefix"/*) ;;
    *) echo "consume: find_package found pulljson in '$found', not in $prefix"; exit 1 ;;
esac
run find_package-build "$cmake" --build "$work/find_package" -j "$jobs"
run find_package-run "$work/find_package/consume" "$document" "$nodes"
# Within 0.x only the same minor version is compatible.
if "$cmake" -S "$here/find_package" -B "$work/find_package-0.2" -DCMAKE_PREFIX_PATH="$prefix" \
    -DPULLJSON_WANTED_VERSION=0.2 >"$work/find_package-0.2.log" 2>&1; then
    echo "consume: find_package(pulljson 0.2) accepted the installed 0.1"
    exit 1
fi
if ! tr -s ' \n' '  ' <"$work/find_package-0.2.log" | grep -q 'compatible with requested version "0.2"'; then
    echo "consume: find_package(pulljson 0.2) failed for another reason than the version:"
    cat "$work/find_package-0.2.log"
    exit 1
fi

echo "consume: pkg-config"
pc=$(find "$prefix" -name pulljson.pc -print -quit)
if [ -z "$pc" ]; then
    echo "consume: no pulljson.pc under $prefix"
    exit 1
fi
export PKG_CONFIG_PATH=$(dirname "$pc")
version=$(pkg-config --modversion pulljson)
if [ "$version" != 0.1.0 ]; then
    echo "consume: pkg-config reports version '$version'"
    exit 1
fi
mkdir -p "$work/pkg-config"
run pkg-config-build make -C "$work/pkg-config" -f "$here/pkg-config/Makefile"
run pkg-config-run "$work/pkg-config/consume" "$document" "$nodes"

echo "consume: 3 consumers built and read $nodes nodes each, in $((SECONDS - started)) s"
