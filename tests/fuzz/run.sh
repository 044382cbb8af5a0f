#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for a few seconds
# (FUZZ_SECONDS, default 10) from its seed corpus. Fails when a target finds a crash.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${FUZZ_SECONDS:-10}"
build="$root/build/fuzz"
cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-4}"
ran=0
for target in "$build"/fuzz_*; do
  # Only the programs: the logs of earlier runs sit beside them.
  [[ "$target" == *.log ]] && continue
  [ -f "$target" ] && [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus_seed="$root/tests/fuzz/corpus/${name#fuzz_}"
  work="$build/corpus/${name#fuzz_}"
  mkdir -p "$work"
  echo "== fuzz $name for ${seconds}s"
  if ! (cd "$build" && "$target" -max_total_time="$seconds" -max_len=4096 "$work" "$corpus_seed" >"$build/$name.log" 2>&1); then
    tail -n 40 "$build/$name.log"
    echo "fuzz: $name found a failure (the crashing input is in $build)"
    exit 1
  fi
  tail -n 1 "$build/$name.log"
  ran=$((ran + 1))
done
# A compiler that is not clang builds no target at all: that is no pass.
if [[ $ran -eq 0 ]]; then
  echo "fuzz: no target was built in $build (the targets need clang++)" >&2
  exit 1
fi
