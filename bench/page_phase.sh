#!/usr/bin/env bash
# The page phase against its floor, interleaved: floor, program, floor, program, ... each a
# fresh process (the program's figure is the first query of a freshly started process).
#   bash bench/page_phase.sh [links] [rounds] [build dir]
set -euo pipefail
links=${1:-100000}
rounds=${2:-5}
build=${3:-build}
export QT_QPA_PLATFORM=offscreen BREVINK_SANDBOX=$build/brevink-sandbox
ratios=()
for round in $(seq "$rounds"); do
    floor=$("$build/bench/page_floor" "$links" | awk '/^floor/ {print $2}')
    line=$("$build/bench/query_run_bench_gui" "$links" 1 | grep '^round 1: shown')
    shown=$(sed 's/.*shown \([0-9.]*\) s.*/\1/' <<<"$line")
    ratio=$(awk -v a="$shown" -v b="$floor" 'BEGIN {printf "%.2f", a / b}')
    ratios+=("$ratio")
    echo "round $round: floor $floor s, program $shown s, ratio $ratio; ${line#*; }"
done
printf '%s\n' "${ratios[@]}" | sort -n |
    awk '{r[NR] = $1} END {printf "ratio min %s median %s max %s (target <= 1.5)\n", r[1], r[int((NR + 1) / 2)], r[NR]}'
