#!/usr/bin/env bash
# Soak run: the autoplay bot plays game after game in the sanitizer build for MINUTES minutes.
#
#   scripts/soak.sh 60
#
# Fails on any sanitizer finding (AddressSanitizer, LeakSanitizer at each exit,
# UndefinedBehaviorSanitizer, all fatal), an error line in the log (other than the status lines
# the game logs at error level by design), a game that does not clear (a game lost to the
# ghost or the battery is counted and shown, and the bot goes on with the next), a run that exits
# non-zero, or growth of the live counts between games: after each game the title's counts
# (--log-resources) must not exceed those after the first game of the same kind (difficulty and
# tutorial or not) in the same process; the asset caches may take what a later game is the first
# to use, but not at a third new high.
#
# One process plays as many games as fit; a short first run of two games measures how long a
# game takes. `scripts/soak.sh --summary FOLDER` prints the table of a soak folder, also while
# its run is still going. Settings:
#   SOAK_BUILD=0          use build/asan as it is instead of building the program first
#   SOAK_DIR=DIR          where the logs and the summary go (default build/asan/soak/<stamp>)
#   SOAK_SEED=N           seed of the first run (default 1); later runs count up from it
#   SOAK_MAX_GAMES=N      games per process at most (default 1000)
#   SOAK_STOP=1           stop at the first run that fails
#   SOAK_GAME_SECONDS=N   wall seconds a game may take before the first run has measured one
#                         (default 900)
#   SOAK_MARGIN_SECONDS=N wall seconds a run may go on past the time it was given (default 300)
#   SOAK_JOBS=N           build jobs (default 2)
#
# A run is given the time left (or its games at the measured pace, if more) plus the margin;
# one still going then is stopped (killed if it will not stop) and counts as failed.
set -uo pipefail
cd "$(dirname "$0")/.."

# Reads every run's logs into one table: a row per game with its game and wall time and the
# counts at the title that followed it, then the findings.
summarise() {  # summarise FOLDER: the table of a soak folder (a run still going included)
  local r=1
  while [[ -f "$1/run$r.log" ]]; do
    if [[ -f "$1/run$r.exit" ]]; then printf 'run %d %s\n' "$r" "$(cat "$1/run$r.exit")"; else printf 'run %d running\n' "$r"; fi
    sed 's/^/L /' "$1/run$r.log"
    sed 's/^/E /' "$1/run$r.console"
    r=$((r + 1))
  done | awk '
  # "L 2026-12-24 08:30:01.123 [info] text": seconds of the day and the text after the level.
  function stamp(line,    t) { t = substr(line, 14, 12); return substr(t, 1, 2) * 3600 + substr(t, 4, 2) * 60 + substr(t, 7) }
  function counts(line,    out, n, parts, i, kv) {
    sub(/.*TitleScene.: /, "", line)
    n = split(line, parts, " ")
    out = ""
    for (i = 1; i <= n; i++) { split(parts[i], kv, "="); keys[i] = kv[1]; out = out (i > 1 ? " " : "") kv[2] }
    nkeys = n
    return out
  }
  function finding(text) { findings[++nf] = text }
  /^run [0-9]+ / {
    run = $2; nruns++; exits[run] = $3; asked[run] = $4; got[run] = 0; titles = 0; last = -1; first = -1; tutorial = 0; next
  }
  /^L / {
    if (first < 0) first = last = stamp($0)
    # Logged time, run by run (the gaps between runs are builds and start-ups).
    span = stamp($0) - first; if (span < 0) span += 86400; spans[run] = span
    if ($0 ~ /resources after loading .TitleScene.:/) {
      # The first title is the start; the one after game k is the k-th that follows.
      if (titles > 0) after[run, titles] = counts($0)
      titles++
    } else if ($0 ~ /\[info\] Tutorial Start$/) {
      tutorial = 1
    } else if ($0 ~ /autoplay: game [0-9]+ /) {
      match($0, /game [0-9]+/); g = substr($0, RSTART + 5, RLENGTH - 5) + 0
      s = "?"; if (match($0, /in [0-9.]+ s/)) s = substr($0, RSTART + 3, RLENGTH - 5)
      d = "?"; if (match($0, /difficulty [0-9]+/)) d = substr($0, RSTART + 11, RLENGTH - 11)
      k = "?"; if (match($0, /deaths [0-9]+/)) k = substr($0, RSTART + 7, RLENGTH - 7)
      now = stamp($0); wall = now - last; if (wall < 0) wall += 86400; last = now
      n++; grun[n] = run; gnum[n] = g; gtime[n] = s; gwall[n] = sprintf("%.0f", wall); gdiff[n] = d; gdeaths[n] = k
      gtut[n] = tutorial ? "yes" : "no"; tutorial = 0; gend[n] = "cleared"
      if ($0 ~ / cleared in /) got[run]++
      # A game the ghost won (or the battery): the bot played it badly, the program did
      # nothing wrong; it is counted, not a finding.
      else if ($0 ~ / lost in /) { got[run]++; lost++; lostIn[run]++; gend[n] = "lost" }
      else finding(sprintf("run %d game %d did not clear: %s", run, g, substr($0, 3)))
    } else if ($0 ~ /^L [0-9-]+ [0-9:.]+ \[error\] /) {
      line = $0; sub(/^L [0-9-]+ [0-9:.]+ \[error\] /, "", line)
      # Lines the game logs at error level while nothing is wrong.
      if (index(line, "!! 시작 - 그래픽 설정을 진행합니다.") != 1 && index(line, "EventManager : 현재 영혼 수를 반환합니다. ") != 1 &&
          index(line, "플레이어 사망") != 1 && index(line, "제거 Soul ") != 1)
        finding(sprintf("run %d error line: %s", run, line))
    }
    next
  }
  /^E .*(ERROR: [A-Za-z]+Sanitizer|runtime error:|SUMMARY: [A-Za-z]+Sanitizer)/ { finding(sprintf("run %d sanitizer: %s", run, substr($0, 3))) }
  END {
    printf "%-4s %-5s %-4s %-4s %-8s %-8s %-6s %-7s", "run", "game", "diff", "tut", "game(s)", "wall(s)", "deaths", "end"
    for (i = 1; i <= nkeys; i++) printf " %s", keys[i]
    printf "\n"
    for (i = 1; i <= n; i++) {
      c = after[grun[i], gnum[i]]
      printf "%-4s %-5s %-4s %-4s %-8s %-8s %-6s %-7s %s", grun[i], gnum[i], gdiff[i], gtut[i], gtime[i], gwall[i], gdeaths[i], gend[i],
             c == "" ? "(no title after it)" : c
      # Growth: what scenes own (objects, components, sources, voices, UI elements, GPU copies)
      # above the first game of the same run, difficulty and tutorial choice. The asset caches
      # (images, meshes, materials, clip buffers) may still take what a later game is the first
      # to use (a rare sound: a gasp, a wrong code at the safe): they are noted at each new high,
      # and the third new high in games of one kind is a finding, which a leak of one per game
      # reaches at once.
      key = grun[i] SUBSEP gdiff[i] SUBSEP gtut[i]
      if (c != "" && (key in base)) {
        split(base[key], b, " "); split(c, cur, " "); grew = ""; noted = ""
        for (j = 1; j <= nkeys; j++) {
          if (keys[j] ~ /^(images|meshes|materials|audioBuffers)$/) {
            if (cur[j] + 0 > high[grun[i], j] + 0) {
              noted = noted sprintf(" %s +%d", keys[j], cur[j] - high[grun[i], j]); high[grun[i], j] = cur[j]
              if (++highs[key, j] >= 3) grew = grew sprintf(" %s %d (new high %d times in games of this kind)", keys[j], cur[j], highs[key, j])
            }
          } else if (cur[j] + 0 > b[j] + 0) grew = grew sprintf(" %s +%d", keys[j], cur[j] - b[j])
        }
        if (noted != "") printf "  first use:%s", noted
        if (grew != "") { printf "  GROWTH%s", grew; finding(sprintf("run %d game %d grew:%s", grun[i], gnum[i], grew)) }
      } else if (c != "") {
        base[key] = c; split(c, cur, " ")
        for (j = 1; j <= nkeys; j++) if (cur[j] + 0 > high[grun[i], j] + 0) high[grun[i], j] = cur[j]
      }
      printf "\n"
    }
    for (r = 1; r <= nruns; r++) {
      if (exits[r] == "running") { printf "run %d is still running\n", r; continue }
      if (exits[r] == 124 || exits[r] == 137) finding(sprintf("run %d was killed at its time limit", r))
      # The program exits 3 when it played every game but lost some (shown above): no fault.
      else if (exits[r] != 0 && !(exits[r] == 3 && lostIn[r] > 0)) finding(sprintf("run %d exited %d", r, exits[r]))
      if (got[r] != asked[r]) finding(sprintf("run %d played %d of %d games to their end", r, got[r], asked[r]))
    }
    for (r = 1; r <= nruns; r++) seconds += spans[r]
    printf "\n%d games in %d runs (%d lost to the ghost or the battery), %.1f minutes; ", n, nruns, lost, seconds / 60
    if (nf == 0) { print "no findings"; exit 0 }
    printf "%d findings:\n", nf
    for (i = 1; i <= nf && i <= 50; i++) print "  " findings[i]
    exit 1
  }'
}

usage() {
  echo "usage: scripts/soak.sh MINUTES | scripts/soak.sh --summary FOLDER" >&2
  exit 2
}
# The table of a soak that ran or still runs, from its folder.
if [[ $# -eq 2 && "$1" == --summary ]]; then
  [[ -f "$2/run1.log" ]] || { echo "soak: $2 holds no soak run" >&2; exit 2; }
  summarise "$2"
  exit
fi
[[ $# -eq 1 && "$1" =~ ^[0-9]+$ && "$1" -gt 0 ]] || usage
minutes=$1

if [[ "${SOAK_BUILD:-1}" != 0 ]]; then
  echo "== build asan"
  cmake --preset asan >/dev/null && cmake --build --preset asan -j "${SOAK_JOBS:-2}" --target exposure >/dev/null || {
    echo "soak: the asan build failed" >&2
    exit 1
  }
fi
exe=build/asan/app/exposure
[[ -x "$exe" ]] || { echo "soak: $exe is missing (build the asan preset)" >&2; exit 1; }
"$exe" --help | grep -q -- "--autoplay" || { echo "soak: $exe has no --autoplay" >&2; exit 1; }

out="${SOAK_DIR:-build/asan/soak/$(date -u +%Y%m%d-%H%M%S)}"
mkdir -p "$out/data" || exit 1
seed=${SOAK_SEED:-1}
max_games=${SOAK_MAX_GAMES:-1000}
game_seconds=${SOAK_GAME_SECONDS:-900}
margin=${SOAK_MARGIN_SECONDS:-300}
[[ $game_seconds =~ ^[0-9]+$ && $margin =~ ^[0-9]+$ ]] || {
  echo "soak: SOAK_GAME_SECONDS and SOAK_MARGIN_SECONDS must be whole numbers of seconds" >&2
  exit 2
}

# Every finding ends the process with a report on stderr; leaks are checked at each exit.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Mesa's software renderer with fewer threads (LeakSanitizer's stop of every thread at exit).
export LP_NUM_THREADS=4

start=$(date +%s)
deadline=$((start + minutes * 60))
runs=0
per_game=0
failed=0
broken=0

run_games() {  # run_games GAMES SEED
  local games=$1 run_seed=$2 t0 code took cleared limit pace
  runs=$((runs + 1))
  pace=$per_game
  [[ $pace -gt 0 ]] || pace=$game_seconds
  limit=$((deadline - $(date +%s)))
  [[ $limit -ge $((games * pace)) ]] || limit=$((games * pace))
  limit=$((limit + margin))
  echo "== run $runs: $games games from seed $run_seed, at most ${limit}s ($out/run$runs.*)"
  t0=$(date +%s)
  # The --log file has the time of each line; the console keeps what the sanitizers say. A run
  # that hangs is stopped at its limit, so the soak ends and says so.
  timeout --foreground --kill-after=30 "$limit" "$exe" --headless --autoplay --games "$games" --seed "$run_seed" --log-resources --data-dir "$out/data" \
    --log "$out/run$runs.log" --report "$out/run$runs.json" >"$out/run$runs.console" 2>&1
  code=$?
  echo "$code $games" >"$out/run$runs.exit"
  took=$(($(date +%s) - t0))
  cleared=$(grep -c "autoplay: game [0-9]* cleared" "$out/run$runs.log")
  echo "   exit $code after ${took}s, $cleared of $games games cleared"
  if [[ $code -eq 124 || $code -eq 137 ]]; then
    echo "   killed: still running after ${limit}s (the time it was given plus SOAK_MARGIN_SECONDS=$margin)"
  fi
  [[ $code -eq 0 && $cleared -eq $games ]] || failed=1
  if [[ $cleared -gt 0 ]]; then per_game=$(((took + cleared - 1) / cleared)); fi
  # A program that never got into a game (content it cannot load, say) will not with the
  # next seed either: trying again would only fill the folder with runs.
  grep -q "autoplay: game started" "$out/run$runs.log" || broken=1
}

# The first run measures a game; the next ones fill the time left. A run that fails is noted
# and the soak goes on with the next seeds (SOAK_STOP=1 stops at the first), so one fault does
# not hide the next.
run_games 2 "$seed"
while [[ $broken -eq 0 && ($failed -eq 0 || "${SOAK_STOP:-0}" == 0) ]]; do
  left=$((deadline - $(date +%s)))
  [[ $left -gt 0 ]] || break
  games=2
  if [[ $per_game -gt 0 ]]; then
    games=$((left * 19 / 20 / per_game))
    [[ $games -ge 1 ]] || break
  fi
  [[ $games -le $max_games ]] || games=$max_games
  seed=$((seed + 1000))
  run_games "$games" "$seed"
done

[[ $broken -eq 0 ]] || echo "soak: run $runs did not get into a game, so the soak stopped there" >&2
summary="$out/summary.txt"
summarise "$out" | tee "$summary"
status=${PIPESTATUS[0]}
[[ $runs -gt 0 ]] || status=1
echo "logs and summary in $out"
exit "$status"
