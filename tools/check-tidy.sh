#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the library's sources
# (src/; the headers under include/ and src/ are checked through them).
# Exits non-zero when any finding is reported, after listing them.
#
# Usage: tools/check-tidy.sh [BUILD_DIR]
# BUILD_DIR must hold a compile_commands.json (the presets export one). By
# default a library-only build tree is configured in build/tidy for it; only
# configuring is needed, nothing is compiled.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
    echo "check-tidy: clang-tidy is not installed (Debian package: clang-tidy-14)" >&2
    exit 2
fi

build=${1:-}
if [ -z "$build" ]; then
    build=build/tidy
    cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DPULLJSON_BUILD_TESTS=OFF \
        -DPULLJSON_BUILD_TOOLS=OFF -DPULLJSON_BUILD_BENCH=OFF >/dev/null
fi
if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-tidy: no $build/compile_commands.json (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
    exit 2
fi

mapfile -t sources < <(git ls-files 'src/*.cpp')
if ((${#sources[@]} == 0)); then
    echo "check-tidy: no sources found under src/" >&2
    exit 2
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
printf '%s\0' "${sources[@]}" |
    xargs -0 -n 1 -P "$(nproc 2>/dev/null || echo 2)" "$tidy" -p "$build" --quiet >"$out" 2>&1 || status=$?

if ((status != 0)) || grep -q -E '(warning|error):' "$out"; then
    grep -E '(warning|error):' "$out" | sort -u
    echo "check-tidy: findings in the library (full output above the summary when run by hand:" \
        "$tidy -p $build FILE)" >&2
    exit 1
fi
echo "check-tidy: ${#sources[@]} files clean"
