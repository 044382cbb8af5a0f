#!/usr/bin/env bash
# Lets the autoplay bot play easy, normal and hard over a range of seeds, as many games at once
# as there are cores, and prints one line per game (with the simulation's per-frame median and
# 99th percentile and the speed in game seconds per wall second). Exits non-zero unless every
# game cleared.
#
#   scripts/autoplay-matrix.sh                  # 3 difficulties x 10 seeds, release build
#   SEEDS="1 2" DIFFICULTIES=1 scripts/autoplay-matrix.sh
#   EXPOSURE=build/asan/app/exposure JOBS=2 scripts/autoplay-matrix.sh
#   TUTORIAL=1 scripts/autoplay-matrix.sh       # every game with the tutorial first
#   MATRIX_RUN_SECONDS=600 scripts/autoplay-matrix.sh   # wall-clock limit per game (default 300)
#
# A game still running at its limit is killed and counts as not cleared ("timeout").
set -euo pipefail

cd "$(dirname "$0")/.."
exposure=${EXPOSURE:-build/release/app/exposure}
seeds=${SEEDS:-"1 2 3 4 5 6 7 8 9 10"}
difficulties=${DIFFICULTIES:-"0 1 2"}
jobs=${JOBS:-$(nproc)}
tutorial=${TUTORIAL:+--tutorial}
run_seconds=${MATRIX_RUN_SECONDS:-300}

if [[ ! $run_seconds =~ ^[0-9]+$ || $run_seconds -eq 0 ]]; then
    echo "autoplay-matrix: MATRIX_RUN_SECONDS must be a whole number of seconds above 0, not '$run_seconds'" >&2
    exit 2
fi

if [[ ! -x $exposure ]]; then
    echo "autoplay-matrix: no program at $exposure (build it first, or set EXPOSURE)" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/autoplay-matrix.XXXXXX")
trap 'rm -rf "$work"' EXIT

run_one() {
    local difficulty=$1 seed=$2 dir=$work/$1-$2
    mkdir -p "$dir"
    local start end code=0
    start=$(date +%s.%N)
    # A stuck game is stopped (and killed if it will not stop) rather than holding the matrix up;
    # in the foreground, so that Ctrl-C still reaches it.
    timeout --foreground --kill-after=10 "$run_seconds" "$exposure" --headless --autoplay --difficulty "$difficulty" --seed "$seed" $tutorial \
        --data-dir "$dir/data" --report "$dir/report.json" >"$dir/out.txt" 2>&1 || code=$?
    end=$(date +%s.%N)
    echo "$start $end $code" >"$dir/wall"
}
export -f run_one
export exposure work tutorial run_seconds

for d in $difficulties; do
    for s in $seeds; do
        echo "$d $s"
    done
done | xargs -P "$jobs" -n 2 bash -c 'run_one "$0" "$1"'

names=(easy normal hard)
failed=0
printf '%-10s %5s %8s %10s %7s %9s %9s %8s %8s %7s\n' difficulty seed cleared "game s" deaths pictures "wall s" \
    "step ms" "p99 ms" speed
for d in $difficulties; do
    for s in $seeds; do
        dir=$work/$d-$s
        read -r start end code <"$dir/wall"
        wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
        if [[ -f $dir/report.json ]]; then
            line=$(python3 - "$dir/report.json" <<'EOF'
import json, sys
a = json.load(open(sys.argv[1])).get("autoplay", {})
print("yes" if a.get("cleared") else "no", f'{a.get("gameTime", 0):.1f}', a.get("deaths", 0), a.get("picturesTaken", 0),
      f'{a.get("stepMsMedian", 0):.3f}', f'{a.get("stepMsP99", 0):.3f}', f'{a.get("speed", 0):.0f}')
EOF
)
        else
            line="no 0 0 0 - - -"
        fi
        read -r cleared game deaths pictures step p99 speed <<<"$line"
        # A report can say cleared and the program still fail after writing it (a sanitizer's
        # finding at exit, say): that game did not pass.
        if [[ $code == 124 || $code == 137 ]]; then
            cleared=timeout
        elif [[ $code != 0 && $cleared == yes ]]; then
            cleared="exit $code"
        fi
        [[ $cleared == yes ]] || failed=$((failed + 1))
        printf '%-10s %5s %8s %10s %7s %9s %9s %8s %8s %7s\n' "${names[$d]}" "$s" "$cleared" "$game" "$deaths" "$pictures" "$wall" \
            "$step" "$p99" "$speed"
        if [[ $cleared == timeout ]]; then
            echo "    killed: still running after ${run_seconds} s (MATRIX_RUN_SECONDS)"
        elif [[ $cleared != yes ]]; then
            # What ended the game: an error, a game lost to the ghost, else the first step that
            # went wrong.
            { grep -m1 -E "\[(error|warning)\] autoplay: " "$dir/out.txt" || grep -m1 "autoplay: .*:" "$dir/out.txt"; } | sed 's/^/    /' || true
        fi
    done
done
if ((failed > 0)); then
    echo "autoplay-matrix: $failed game(s) not cleared" >&2
    exit 1
fi
echo "autoplay-matrix: every game cleared"
