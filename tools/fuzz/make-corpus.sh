#!/usr/bin/env bash
# Builds the seed corpora of the fuzzers under BUILD_DIR/fuzz/corpus/<target>/
# from the JSON parser test suite and from cuts of a generated document.
#
#   make-corpus.sh BUILD_DIR [TEST_PARSING_DIR] [MAKE_DATA]
#
# TEST_PARSING_DIR is JSONTestSuite's test_parsing folder; MAKE_DATA the
# pulljson-make-data program. A seed source that is missing is skipped. Each
# seed is written with the control bytes its target reads first (source
# kind and capture size, mode, program or request), varied from seed to seed
# so that the corpus covers every combination. Running it again rebuilds
# the corpora from scratch.
set -euo pipefail

if (($# < 1)); then
    echo "usage: $0 BUILD_DIR [TEST_PARSING_DIR] [MAKE_DATA]" >&2
    exit 2
fi
build=$1
suite=${2:-}
makeData=${3:-}
corpus=$build/fuzz/corpus
work=$build/fuzz/corpus-work

rm -rf "$corpus" "$work"
mkdir -p "$corpus/fuzz-read" "$corpus/fuzz-navigate" "$corpus/fuzz-tree" "$work/seeds"

# The documents: a few of our own in the queries' shape, every test_parsing
# file, and 64 cuts of 64 to 2048 bytes at fixed offsets of a 64 KiB
# generated document, plus the smallest whole one.
printf '{}' >"$work/seeds/own-empty-object.json"
printf '[]' >"$work/seeds/own-empty-array.json"
printf '{"id":1,"name":"Series","status":"Ended","created_by":[{"name":"A","profile_path":null}],%s' \
    '"seasons":[{"episodes":[{"id":2,"name":"Pilot","season_number":1,"episode_number":1}]}]}' \
    >"$work/seeds/own-series.json"
if [[ -n $suite && -d $suite ]]; then
    cp "$suite"/*.json "$work/seeds/"
else
    echo "make-corpus: no test suite at '${suite}', skipped" >&2
fi
if [[ -n $makeData && -x $makeData ]]; then
    "$makeData" --size 65536 "$work/document.json"
    "$makeData" --size 1 "$work/seeds/generated-whole.json"
    size=$(stat -c %s "$work/document.json")
    for ((k = 0; k < 64; k++)); do
        length=$((64 + (k * 397) % 1985))
        offset=$(((k * 7919) % (size - length)))
        if ((k % 8 == 0)); then offset=0; fi  # every eighth cut keeps the document's start
        dd if="$work/document.json" of="$work/seeds/generated-cut-$k.json" iflag=skip_bytes,count_bytes \
            skip="$offset" count="$length" bs=4096 status=none
    done
else
    echo "make-corpus: no pulljson-make-data at '${makeData}', skipped" >&2
fi

# Writes the bytes given as decimal numbers to standard output.
bytes() {
    local b hex out=""
    for b in "$@"; do
        printf -v hex '%02x' $((b & 255))
        out+="\\x$hex"
    done
    printf "$out"
}

shopt -s nullglob
n=0
for seed in "$work"/seeds/*.json; do
    name=$(basename "$seed" .json)
    # Two variants per seed and target, with different control bytes.
    for v in 0 1; do
        m=$((n * 2 + v))
        sel=$((m % 15))  # every source kind and capture size in turn
        { bytes "$sel"; cat "$seed"; } >"$corpus/fuzz-read/$name-$v"

        program=()
        for ((i = 0; i < 8; i++)); do program+=($(((m * 2654435761 + i * 40503 + (m ^ i) * 97) % 4294967291 % 256))); done
        { bytes "$sel" $(((n + v * 3) % 8)) "${program[@]}"; cat "$seed"; } >"$corpus/fuzz-navigate/$name-$v"

        request=()
        for ((i = 0; i < 16; i++)); do request+=($(((m * 40503 + i * 2654435761 + (m ^ i) * 31) % 4294967291 % 256))); done
        { bytes "$sel" $(((n + v * 5) % 8)) $(((n / 2 + v) % 8)) "${request[@]}"; cat "$seed"; } \
            >"$corpus/fuzz-tree/$name-$v"
    done
    n=$((n + 1))
done

rm -rf "$work"
for target in fuzz-read fuzz-navigate fuzz-tree; do
    echo "make-corpus: $(find "$corpus/$target" -type f | wc -l) seeds in $corpus/$target"
done
