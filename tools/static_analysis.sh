#!/usr/bin/env bash
# The static-analysis gate: clang-tidy with the committed .clang-tidy over every source file of
# src/ and tools/, using a build folder's compile_commands.json. Prints each finding and fails
# on any.
#
#   tools/static_analysis.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: static_analysis.sh BUILD_DIR}" && pwd)
[ -f "$build/compile_commands.json" ] || { echo "static analysis: no $build/compile_commands.json" >&2; exit 1; }
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$tidy" ] || { echo "static analysis: clang-tidy is not installed" >&2; exit 1; }

# clang does not know some of GCC's options; the same commands without them.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$build/compile_commands.json" "$work/compile_commands.json" <<'PY'
import json, sys
gcc_only = ("-fno-tree-loop-distribute-patterns", "-fvect-cost-model=", "-Wuseless-cast",
            "-Wduplicated-cond", "-Wlogical-op", "-fsanitize=float-cast-overflow")
entries = json.load(open(sys.argv[1]))
for e in entries:
    if "arguments" in e:
        e["arguments"] = [a for a in e["arguments"] if not a.startswith(gcc_only)]
    else:
        e["command"] = " ".join(w for w in e["command"].split() if not w.startswith(gcc_only))
json.dump(entries, open(sys.argv[2], "w"))
PY

cd "$here"
# The web backend is compiled by emscripten (make web): it is in no native compile database.
files=$(find src tools -name '*.cpp' -not -path 'src/platform/web/*' | sort)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# One file a run, several at once; every finding is an error (WarningsAsErrors: '*').
set +e
printf '%s\n' $files | xargs -P "$jobs" -n 1 "$tidy" -p "$work" --quiet 2>"$work/stderr" >"$work/out"
status=$?
set -e
findings=$(grep -cE '(warning|error): ' "$work/out" || true)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    cat "$work/out"
    grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated|^Suppressed|^Use -header-filter|^Error while processing' "$work/stderr" >&2 || true
    echo "static analysis: $findings findings in $(echo "$files" | wc -l) files" >&2
    exit 1
fi
echo "static analysis: clean ($(echo "$files" | wc -l) files of src/ and tools/)"
