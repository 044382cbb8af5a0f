#!/usr/bin/env bash
# scripts/autoplay-matrix.sh judges each game by its report and its exit code: a stand-in
# program writes a cleared report for every seed and fails at exit for seed 2 (as a sanitizer's
# finding at exit would), and the matrix must count that game as not cleared; for seed 4 it
# hangs, and the matrix must kill it at its time limit and count it as not cleared either.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/exposure" <<'FAKE'
#!/usr/bin/env bash
report="" seed=""
while [[ $# -gt 0 ]]; do
    case $1 in --report) report=$2; shift ;; --seed) seed=$2; shift ;; esac
    shift
done
[[ $seed != 4 ]] || exec sleep 60
echo '{"autoplay":{"cleared":true,"gameTime":400.0,"deaths":0,"picturesTaken":7}}' >"$report"
[[ $seed != 2 ]] || { echo "autoplay: stand-in: a finding at exit" >&2; exit 23; }
FAKE
chmod +x "$work/exposure"
fail=0
run() { EXPOSURE="$work/exposure" SEEDS="$1" DIFFICULTIES=1 JOBS=2 "$root/scripts/autoplay-matrix.sh" 2>&1; }
out=$(run "1 3") || { echo "FAIL: every game cleared, yet the matrix failed:"; echo "$out"; fail=1; }
if out=$(run "1 2"); then echo "FAIL: a run that exited 23 passed:"; echo "$out"; fail=1; fi
grep -q "normal *2 *exit 23" <<<"$out" || { echo "FAIL: the table does not show the exit code:"; echo "$out"; fail=1; }
start=$SECONDS
if out=$(MATRIX_RUN_SECONDS=1 run "1 4"); then echo "FAIL: a run past its time limit passed:"; echo "$out"; fail=1; fi
((SECONDS - start < 30)) || { echo "FAIL: the hung run was not stopped at its limit"; fail=1; }
grep -q "normal *4 *timeout" <<<"$out" || { echo "FAIL: the table does not show the timeout:"; echo "$out"; fail=1; }
grep -q "killed: still running after 1 s" <<<"$out" || { echo "FAIL: no line says the run was killed:"; echo "$out"; fail=1; }
grep -q "normal *1 *yes" <<<"$out" || { echo "FAIL: the run within its limit did not pass:"; echo "$out"; fail=1; }
exit $fail
