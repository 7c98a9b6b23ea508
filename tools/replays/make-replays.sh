#!/usr/bin/env bash
# Makes the committed replays of tests/replays again with the autoplay tool, in parallel, and
# writes what each playback ends with into tests/replays/manifest.txt.
#
#   tools/replays/make-replays.sh BUILD [NAME...]
#
# BUILD is an optimised build folder (the one `make build` makes): its autoplay searches and its
# game plays the result back, so the expected hashes are the optimised build's and the
# sanitizer build of `make test` must agree with them. NAMEs (default: every replay of the
# manifest) choose which to make again; the others are kept as they are. JOBS (default: the
# number of cores) searches run at once. Prints a table per area: Play frames, hits taken and
# the life they took, the area clock against its time limit.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
replays=$here/tests/replays
manifest=$replays/manifest.txt

# One replay: search, play back, write its manifest block. Runs as a job of the loop below.
if [ "${1:-}" = "--one" ]; then
    name=$2 work=$3 build=$4
    args=$(awk -v n="$name" '$1 == "replay" && $2 == n { $1 = ""; $2 = ""; print }' "$manifest")
    TIMEFORMAT='%U %S'
    # shellcheck disable=SC2086 # the arguments are words of the manifest line
    if ! { time "$build/tools/autoplay/autoplay" --game "$work/game" $args \
        --out "$work/$name.rep" >"$work/$name.table" 2>"$work/$name.log"; } 2>"$work/$name.cpu"; then
        echo "$name: the autoplay found no run; its log ends:" >&2
        tail -n 5 "$work/$name.log" | sed 's/^/    /' >&2
        exit 0
    fi
    # The summary as the game itself prints it after playing the file (no pictures needed),
    # Attack held on the screens between Play frames as a viewer passes the result screens.
    # The file is played by its bare name, as the tests do (the state hash leaves the path
    # out, so where the file lies changes nothing).
    cp "$work/$name.rep" "$work/game/$name.rep"
    if ! (cd "$work/game" && "$build/game/grandulo" --headless --no-raster --pad attack.pad \
        "$name.rep") \
        >"$work/$name.summary" 2>"$work/$name.playlog"; then
        echo "$name: the game did not play the replay back" >&2
        exit 0
    fi
    {
        echo "replay $name$(echo "$args" | sed 's/^ */ /;s/ *$//')"
        echo "summary $(tail -n 1 "$work/$name.summary")"
        grep '^area ' "$work/$name.table"
        grep '^fight ' "$work/$name.table" || true
    } >"$work/$name.block"
    exit 0
fi

build=${1:?usage: make-replays.sh BUILD [NAME...]}
build=$(cd "$build" && pwd)
shift
for tool in "$build/tools/autoplay/autoplay" "$build/game/grandulo"; do
    [ -x "$tool" ] || { echo "make-replays: $tool is missing (run make build)" >&2; exit 1; }
done

all=$(awk '$1 == "replay" { print $2 }' "$manifest")
if [ $# -gt 0 ]; then
    for n in "$@"; do
        if ! echo "$all" | grep -qx -- "$n"; then
            echo "make-replays: no replay named '$n'; the manifest has: $(echo $all)" >&2
            exit 1
        fi
    done
    chosen=$*
else
    chosen=$(echo $all)
fi

# A game folder of the built content with a fresh save (high score 0, progress 0) and a pad
# that holds Attack, the way the tests play the replays back.
work=$(mktemp -d "${TMPDIR:-/tmp}/replays.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/game/save"
# The maps and tables are copied: a rebuild while the searches run must not change them.
cp -r "$build/game/data" "$work/game/data"
for folder in media sound music; do ln -s "$build/game/$folder" "$work/game/$folder"; done
printf '0\r\n0\r\n' >"$work/game/save/save.dat"
echo '10*999999999999' >"$work/game/attack.pad"

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
echo "make-replays: searching $(echo $chosen | wc -w) replays, $jobs at a time"
start=$(date +%s)
printf '%s\n' $chosen | xargs -P "$jobs" -I{} "$0" --one {} "$work" "$build"
echo "make-replays: done in $(($(date +%s) - start)) s"

# The new manifest: the header as it was, then every replay in its order, re-made or kept.
failed=""
{
    awk '$1 == "replay" { exit } { print }' "$manifest"
    for n in $all; do
        if [ -f "$work/$n.block" ]; then
            cat "$work/$n.block"
        else
            awk -v n="$n" '$1 == "replay" { keep = ($2 == n) } keep' "$manifest"
        fi
    done
} >"$work/manifest.new"
for n in $chosen; do
    if [ -f "$work/$n.block" ]; then
        cp "$work/$n.rep" "$replays/$n.rep"
    else
        failed="$failed $n"
    fi
done
cp "$work/manifest.new" "$manifest"

# The table: every replay of the manifest, the ones made now marked with *.
awk -v made=" $chosen " -v workdir="$work" '
    function cpu(name,   line, f, parts) {
        f = workdir "/" name ".cpu"
        if ((getline line < f) <= 0) return ""
        close(f)
        split(line, parts, " ")
        return sprintf("%.1f", parts[1] + parts[2])
    }
    function flush() {
        if (name == "" || rows == 0) return
        printf "%-14s %-5s %7d %5d %6d %33s %s\n", "", "all", tf, th, td, "", \
            (fresh ? "search CPU " cpu(name) " s" : "")
    }
    BEGIN {
        printf "%-14s %-5s %7s %5s %6s %8s %7s %7s  %s\n", "replay", "area", "frames", "hits", \
            "damage", "clock s", "limit s", "limit/", "(target 1.7-2.5)"
    }
    $1 == "replay" {
        flush()
        name = $2; tf = th = td = rows = 0
        fresh = index(made, " " name " ") > 0
        shown = name (fresh ? " *" : "")
        next
    }
    # area S-A frames F clock C hits H damage D limit L
    $1 == "area" {
        seconds = $6 / 60
        ratio = seconds > 0 ? $12 / seconds : 0
        printf "%-14s %-5s %7d %5d %6d %8.1f %7d %6.2fx%s\n", shown, $2, $4, $8, $10, seconds, \
            $12, ratio, (ratio < 1.7 || ratio > 2.5) ? "  !" : ""
        shown = ""; tf += $4; th += $8; td += $10; rows += 1
    }
    # fight S weight W frames F lost L [kept]
    $1 == "fight" {
        fights = fights sprintf("  %s stage %d: weight %s %.1f s, lost %d%s", name, $2, $4, \
            $6 / 60, $8, $9 == "kept" ? " (kept)" : "") "\n"
    }
    END {
        flush()
        if (fights != "") printf "boss fights searched (the life each weighting lost):\n%s", fights
    }
' "$manifest"

if [ -n "$failed" ]; then
    echo "make-replays: not made again (the old replay and its manifest lines are kept):$failed" >&2
    exit 1
fi
echo "make-replays: tests/replays updated; check 'git diff tests/replays' and commit it."
