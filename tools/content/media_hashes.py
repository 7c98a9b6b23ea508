#!/usr/bin/env python3
"""The SHA-256 of every built media file, against a committed list, so a change in the bytes
the content compiler makes shows.

  media_hashes.py --check LIST GAME_DIR   exit status 1 and one line per difference
  media_hashes.py --write LIST GAME_DIR   write the list again (make media-hashes)

Pictures, sounds and data files come out the same on every CPU; the MP3s come from
libmp3lame, whose floating point gives other bytes on another CPU, so their lines are checked
only on the CPU the list was written on (its `mp3-cpu` line).
"""

import argparse
import hashlib
import platform
import sys
from pathlib import Path

PATTERNS = ["media/*.png", "sound/*.wav", "data/*", "music/*.mp3"]
HEADER = """\
# SHA-256 of the built media (tools/content/media_hashes.py). After a change to assets/ or
# data/ that is meant to change them: `make media-hashes`, and commit this file with it.
# MP3 bytes depend on the CPU (libmp3lame): they are checked only on the mp3-cpu below.
"""


def current(game):
    hashes = {}
    for pattern in PATTERNS:
        for path in sorted(game.glob(pattern)):
            if path.is_file():
                rel = path.relative_to(game).as_posix()
                hashes[rel] = hashlib.sha256(path.read_bytes()).hexdigest()
    return hashes


def read_list(path):
    cpu = None
    hashes = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        if line.startswith("mp3-cpu "):
            cpu = line.split(None, 1)[1].strip()
            continue
        digest, name = line.split(None, 1)
        hashes[name.strip()] = digest
    return cpu, hashes


def main():
    parser = argparse.ArgumentParser()
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--check", type=Path)
    mode.add_argument("--write", type=Path)
    parser.add_argument("game", type=Path)
    args = parser.parse_args()
    built = current(args.game)
    if not built:
        print(f"media hashes: nothing built in {args.game}")
        return 1
    if args.write:
        lines = [f"mp3-cpu {platform.machine()}"]
        lines += [f"{digest}  {name}" for name, digest in sorted(built.items())]
        args.write.write_text(HEADER + "\n".join(lines) + "\n", encoding="utf-8")
        print(f"media hashes: {len(built)} files written to {args.write}")
        return 0

    cpu, listed = read_list(args.check)
    mp3s = cpu == platform.machine()
    faults = []
    for name in sorted(set(built) | set(listed)):
        if name.endswith(".mp3") and not mp3s:
            continue
        if name not in listed:
            faults.append(f"new, not in the list: {name}")
        elif name not in built:
            faults.append(f"in the list, not built: {name}")
        elif built[name] != listed[name]:
            faults.append(f"other bytes than listed: {name}")
    for fault in faults:
        print(f"media hashes: {fault}")
    checked = sum(1 for n in built if mp3s or not n.endswith(".mp3"))
    if faults:
        print(f"media hashes: {len(faults)} of {len(set(built) | set(listed))} differ; if the "
              f"change is meant, `make media-hashes` writes {args.check} again")
        return 1
    print(f"media hashes: {checked} files as listed"
          + ("" if mp3s else f" (MP3s not checked: listed on {cpu}, this is {platform.machine()})"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
