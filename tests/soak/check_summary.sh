#!/usr/bin/env bash
# The soak's verdict, read from soak folders made up here: a clean run passes, and each kind of
# fault it must catch fails it with a line that names the fault.
set -uo pipefail
soak="$1/scripts/soak.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

counts() {  # counts GAMEOBJECTS AUDIOVOICES AUDIOBUFFERS
  echo "gameObjects=$1 components=680 images=24 gpuTextures=0 meshes=54 gpuMeshes=0 materials=70 audioSources=2 audioVoices=$2 audioBuffers=$3 uiElements=165"
}
line() { echo "2026-12-24 08:0$1:00.000 [$2] $3"; }
title() { line "$1" info "resources after loading 'TitleScene': $(counts "$2" "$3" "$4")"; }
game() { line "$1" info "autoplay: game $2 cleared in 600.0 s (difficulty 1, deaths 0)"; }

# A run of three games: the title at the start, then after each game (the bot logs a game's
# line once the title is back). $1..$3: the counts after each game, as "objects voices buffers".
three_games() {
  title 0 177 34 1
  local i=1
  for c in "$1" "$2" "$3"; do
    # shellcheck disable=SC2086
    title $i $c
    game $i $i
    i=$((i + 1))
  done
}

# expect NAME EXIT TEXT: runs the summary of $work/NAME and checks its exit code and a line.
expect() {
  local out code
  out=$("$soak" --summary "$work/$1" 2>&1)
  code=$?
  if [[ $code -ne $2 || "$out" != *"$3"* ]]; then
    echo "FAIL $1: exit $code (want $2), no '$3' in:"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

# make NAME EXIT GAMES: a folder whose run 1 log is stdin, with an empty console.
make() {
  mkdir -p "$work/$1"
  cat >"$work/$1/run1.log"
  : >"$work/$1/run1.console"
  echo "$2 $3" >"$work/$1/run1.exit"
}

three_games "183 34 57" "183 34 57" "183 34 57" | make clean 0 3
expect clean 0 "3 games in 1 runs"
expect clean 0 "no findings"

{ three_games "183 34 57" "183 34 57" "183 34 57"; line 4 error "!! 시작 - 그래픽 설정을 진행합니다."; line 4 error "제거 Soul SoulLucy"; } | make status-lines 0 3
expect status-lines 0 "no findings"

three_games "183 34 57" "184 34 57" "185 36 57" | make objects-grow 0 3
expect objects-grow 1 "run 1 game 3 grew: gameObjects +2 audioVoices +2"

three_games "183 34 57" "183 34 58" "183 34 58" | make cache-first-use 0 3
expect cache-first-use 0 "first use: audioBuffers +1"

{ title 0 177 34 1; for g in 1 2 3 4; do title "$g" 183 34 $((56 + g)); game "$g" "$g"; done; } | make cache-keeps-growing 0 4
expect cache-keeps-growing 1 "run 1 game 4 grew: audioBuffers 60 (new high 3 times in games of this kind)"

# Rare sounds first used now and then, in games of different kinds: noted, no finding.
other() { line "$1" info "autoplay: game $2 cleared in 600.0 s (difficulty $3, deaths 0)"; }
{ title 0 177 34 1; title 1 183 34 57; other 1 1 1; title 2 183 34 58; other 2 2 2; title 3 183 34 59; other 3 3 0
  title 4 183 34 60; other 4 4 1; title 5 183 34 60; other 5 5 2; } | make cache-rare-sounds 0 5
expect cache-rare-sounds 0 "no findings"

{ three_games "183 34 57" "183 34 57" "183 34 57"; line 4 error "Ground/Library: something broke"; } | make error-line 0 3
expect error-line 1 "run 1 error line: Ground/Library: something broke"

{ title 0 177 34 1; title 1 183 34 57; game 1 1; line 2 error "autoplay: the souls: some would not be freed"; } | make not-cleared 1 2
expect not-cleared 1 "run 1 played 1 of 2 games to their end"
expect not-cleared 1 "run 1 exited 1"

# A game the ghost won is counted and shown, and the run goes on: no finding (the program
# exits 3 for that); exit 1 with a lost game is still a fault.
{ title 0 177 34 1; title 1 183 34 57; line 1 warning "autoplay: game 1 lost in 300.0 s (difficulty 2, deaths 3): the game ended before its plan: the player is gone"
  title 2 183 34 57; game 2 2; } | make lost 3 2
expect lost 0 "2 games in 1 runs (1 lost to the ghost or the battery)"
expect lost 0 "no findings"
[[ "$("$soak" --summary "$work/lost")" == *" lost "* ]] || { echo "FAIL lost: no 'lost' row"; failures=$((failures + 1)); }
{ title 0 177 34 1; title 1 183 34 57; line 1 warning "autoplay: game 1 lost in 300.0 s (difficulty 2, deaths 3): the player is gone"; } | make lost-exit-1 1 1
expect lost-exit-1 1 "run 1 exited 1"

three_games "183 34 57" "183 34 57" "183 34 57" | make sanitizer 1 3
echo "SUMMARY: AddressSanitizer: heap-use-after-free app/autoplay/Route.cpp:523 in WireBoxes" >"$work/sanitizer/run1.console"
expect sanitizer 1 "run 1 sanitizer: SUMMARY: AddressSanitizer: heap-use-after-free"

# A run the soak killed at its time limit says so, rather than a bare exit code.
{ title 0 177 34 1; title 1 183 34 57; game 1 1; } | make killed 124 2
expect killed 1 "run 1 was killed at its time limit"

# A run still going is summed up as far as it got, and its missing end is no finding.
three_games "183 34 57" "183 34 57" "183 34 57" | make running 0 3
rm "$work/running/run1.exit"
expect running 0 "run 1 is still running"

[[ $failures -eq 0 ]]
