#!/bin/bash
# The replay viewer's pictures in docs/ (docs/theatre-*.png), taken from the real window on a
# virtual X display: the whole game's replay watched at x2 with the recorded buttons shown,
# paused, and rewinding. Needs Xvfb, xdotool and ImageMagick (make deps-shots).
# Usage: tools/theatre-shots.sh [BUILD_DIR] (default build: the game in build/game).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
game=$build/game
[ -x "$game/grandulo" ] || { echo "theatre-shots: build the game first ($game/grandulo)" >&2; exit 1; }
scratch=$(mktemp -d /tmp/grandulo-theatre-shots-XXXXXX)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 800x600x24 > /dev/null 2>&1 &
xvfb=$!
player=
cleanup() {
    [ -n "$player" ] && kill "$player" 2> /dev/null || true
    kill "$xvfb" 2> /dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
export DISPLAY=$display
for folder in data media sound music; do ln -s "$game/$folder" "$scratch/$folder"; done
mkdir "$scratch/save"
printf '0\r\n0\r\n' > "$scratch/save/save.dat"
cp "$source_dir/tests/replays/game.rep" "$scratch/"
sleep 1
(cd "$scratch" && SDL_AUDIODRIVER=dummy exec "$game/grandulo" game.rep > out.txt 2> err.txt) &
sleep 0.5
player=$!
for _ in $(seq 50); do
    window=$(xdotool search --name '^Grandulo' 2> /dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "theatre-shots: no game window" >&2; cat "$scratch/err.txt" >&2; exit 1; }
# A key held for a few frames, as a hand presses it (the game reads which keys are down).
press() {
    xdotool keydown --window "$window" "$1"
    sleep 0.1
    xdotool keyup --window "$window" "$1"
    sleep 0.1
}
shot() { import -window "$window" "$source_dir/docs/theatre-$1.png"; }
sleep 4
press equal
press i
sleep 2.5
press bracketright
sleep 0.3
shot playing
press Return
sleep 0.5
shot paused
press Return
press 0
sleep 2
xdotool keydown --window "$window" BackSpace
sleep 1.5
shot rewind
xdotool keyup --window "$window" BackSpace
echo "theatre-shots: docs/theatre-playing.png, docs/theatre-paused.png, docs/theatre-rewind.png"
