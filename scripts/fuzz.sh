#!/usr/bin/env bash
# Runs every fuzz target built in FOLDER (make fuzz) for SECONDS each, starting
# from its seed inputs in fuzz/corpus/<target>; the inputs it finds go to
# FOLDER/corpus/<target>, its output to FOLDER/logs/<target>.log. Stops at the
# first target that fails, whose input libFuzzer then names (crash-...,
# timeout-...) in FOLDER.
# Usage: scripts/fuzz.sh FOLDER SECONDS [libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
folder=$1
seconds=$2
shift 2
targets=("$folder"/fuzz_*)
[[ -x "${targets[0]}" ]] || { echo "no fuzz targets in $folder (make fuzz)" >&2; exit 1; }
passed=0
mkdir -p "$folder/logs"
for target in "${targets[@]}"; do
    [[ -f "$target" && -x "$target" ]] || continue
    name=$(basename "$target")
    name=${name#fuzz_}
    corpus="$folder/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [[ -d "fuzz/corpus/$name" ]] && seeds=("$root/fuzz/corpus/$name")
    echo "fuzzing $name for ${seconds}s"
    (cd "$folder" && "./fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=0 "$@" "corpus/$name" "${seeds[@]}" 2>"logs/$name.log") || {
        tail -n 40 "$folder/logs/$name.log"
        echo "fuzz target $name failed; its log is $folder/logs/$name.log" >&2
        exit 1
    }
    tail -n 1 "$folder/logs/$name.log"
    passed=$((passed + 1))
done
echo "fuzz: $passed passed, 0 failed"
