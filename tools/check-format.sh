#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says, and
# lists the ones that are not. With --fix, formats them in place instead.
#
# clang-format 14 is required: other versions lay out some constructs
# differently, so a file clean for one could fail for another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

format=$(command -v clang-format-14 || true)
if [ -z "$format" ] && clang-format --version 2>/dev/null | grep -q 'version 14\.'; then
    format=$(command -v clang-format)
fi
if [ -z "$format" ]; then
    echo "check-format: clang-format 14 is not installed (Debian package: clang-format-14)" >&2
    exit 2
fi

mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!:src/third_party/*')
if ((${#files[@]} == 0)); then
    echo "check-format: no tracked C++ files" >&2
    exit 2
fi

if [ "${1:-}" = --fix ]; then
    "$format" -i "${files[@]}"
    echo "check-format: formatted ${#files[@]} files"
    exit 0
fi

offenders=()
for file in "${files[@]}"; do
    "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || offenders+=("$file")
done
if ((${#offenders[@]})); then
    echo "check-format: ${#offenders[@]} of ${#files[@]} files need formatting (tools/check-format.sh --fix):"
    printf '  %s\n' "${offenders[@]}"
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
