#!/usr/bin/env bash
# Runs every fuzz target built in FOLDER (make fuzz) for SECONDS each, starting
# from its seed inputs in fuzz/corpus/<target>; the inputs it finds go to
# FOLDER/corpus/<target>, its output to FOLDER/logs/<target>.log. FUZZ_JOBS
# targets run side by side (the processors available unless given); each is one
# process on one processor, so each gets its SECONDS of fuzzing either way. After
# the first target that fails no other starts; libFuzzer names its input
# (crash-..., timeout-...) in FOLDER.
# Usage: [FUZZ_JOBS=N] scripts/fuzz.sh FOLDER SECONDS [libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
folder=$1
seconds=$2
shift 2
jobs=${FUZZ_JOBS:-$(nproc)}
targets=("$folder"/fuzz_*)
[[ -x "${targets[0]}" ]] || { echo "no fuzz targets in $folder (make fuzz)" >&2; exit 1; }
mkdir -p "$folder/logs"

# Runs the target <name> with the given options; its status is the target's.
fuzz_one() {
    local name=$1 seeds=()
    shift
    mkdir -p "$folder/corpus/$name"
    [[ -d "fuzz/corpus/$name" ]] && seeds=("$root/fuzz/corpus/$name")
    cd "$folder" && "./fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=0 "$@" "corpus/$name" "${seeds[@]}" 2>"logs/$name.log"
}

# Reports the target that ran as process <pid> once it ended; false when it failed.
declare -A running=()
finished() {
    local pid=$1 status=$2 name=${running[$1]}
    unset "running[$pid]"
    if [[ $status -ne 0 ]]; then
        tail -n 40 "$folder/logs/$name.log"
        echo "fuzz target $name failed; its log is $folder/logs/$name.log" >&2
        return 1
    fi
    echo "$name: $(tail -n 1 "$folder/logs/$name.log")"
}

# Waits for one of the running targets; false when it failed.
wait_one() {
    local pid status=0
    wait -n -p pid "${!running[@]}" || status=$?
    finished "$pid" "$status"
}

passed=0
failed=0
for target in "${targets[@]}"; do
    [[ -f "$target" && -x "$target" ]] || continue
    name=$(basename "$target")
    name=${name#fuzz_}
    while [[ ${#running[@]} -ge $jobs ]]; do
        if wait_one; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    done
    [[ $failed -eq 0 ]] || break
    echo "fuzzing $name for ${seconds}s"
    fuzz_one "$name" "$@" &
    running[$!]=$name
done
while [[ ${#running[@]} -gt 0 ]]; do
    if wait_one; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "fuzz: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
