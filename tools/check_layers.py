#!/usr/bin/env python3
"""The folders of src/ stand in layers, and tools/ on top of them; this reads every #include
line and checks the house.

  check_layers.py SRC [--tools DIR]                 check; exit status 1 and one line per fault
  check_layers.py SRC [--tools DIR] --svg OUT       also draw the layers and the includes as SVG
  check_layers.py SRC [--tools DIR] --check-svg F   fail when F is not the picture they make now

Rules:
- a file of src/ includes headers of its own folder or of folders in lower layers, never of a
  higher one: one folder a layer, so no arrow runs back up;
- tools/ may include any header of src/; nothing in src/ includes a header of tools/ (or any
  header that is not in src/);
- only src/platform includes SDL headers, and nothing outside a backend folder includes the
  backend's own headers;
- the shared kit and the headless backend (all that tests and tools link) call no SDL video,
  audio or event function; the headless backend includes no SDL header at all.
"""

import argparse
import html
import re
import sys
from pathlib import Path

# Bottom first. Each entry is one layer: (folders, what they hold).
LAYERS = [
    (["platform"], "the kit (framebuffer, pictures, text, sound, files, random); two backends"),
    (["game"], "shared records: game state, scenes, actions, asset catalogue, pools"),
    (["world"], "tile map, collision, camera, drawing of the world and placed things"),
    (["effects"], "bolts, explosions, what a defeat does"),
    (["enemies"], "enemy types, spawning, behaviours, the bosses"),
    (["player"], "hero movement, attacks and contacts, hero drawing"),
    (["shell"], "entry and loop, scenes, menus, HUD, input, replays, saves, runner"),
]
TOP = "main.cpp"  # src/main.cpp picks the backend and calls the shell
TOOLS = "tools"   # every file of tools/ (content compiler, autoplay, soak) sits above it all

LEVEL = {folder: i for i, (folders, _) in enumerate(LAYERS) for folder in folders}
RANK = dict(LEVEL, **{TOP: len(LAYERS), TOOLS: len(LAYERS) + 1})
BACKENDS = ["platform/sdl", "platform/headless", "platform/web"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
# SDL calls that open or use a window, renderer, event queue, keyboard, joypad, timer or
# audio device. Surfaces, SDL_image and SDL_ttf (decoding) are allowed in the shared kit.
DEVICE_CALL = re.compile(
    r"\b(SDL_(Init|InitSubSystem|Quit|QuitSubSystem|CreateWindow\w*|\w*Window\w*|\w*Render\w*|"
    r"\w*Texture\w*|PollEvent|PumpEvents|WaitEvent\w*|PushEvent|\w*Keyboard\w*|"
    r"GameController\w*|Joystick\w*|NumJoysticks|IsGameController|GetTicks\w*|Delay|"
    r"OpenAudio\w*|\w*AudioDevice\w*|PauseAudio|ShowCursor|GetDisplay\w*)|Mix_\w+)\s*\(")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def sources(src):
    return sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))


def folder_of(rel):
    parts = rel.split("/")
    if parts[0] == TOOLS + ":":
        return TOOLS
    return parts[0] if len(parts) > 1 else TOP


def scan(src, tools=None):
    """Every include: (file relative to src, or "tools:/" and its path under tools, kind '<'
    or '"', target)."""
    found = []
    for root, prefix in ((src, ""), (tools, TOOLS + ":/")):
        if root is None:
            continue
        for path in sources(root):
            rel = prefix + path.relative_to(root).as_posix()
            for kind, target in INCLUDE.findall(path.read_text(encoding="utf-8")):
                found.append((rel, kind, target))
    return found


def from_tools(src, tools, rel, target):
    """True when a quoted include of a src/ file reaches into tools/: by its path, by a path
    that climbs out of src/, or by naming a header that only a tool's folder holds (a build
    header such as pixel_font.h is found in neither and passes)."""
    if target.split("/")[0] in LEVEL:
        return False
    if target.split("/")[0] == TOOLS:
        return True
    near = ((src / rel).parent / target).resolve()
    if src.resolve() not in near.parents:
        return True
    if tools is None or near.is_file():
        return False
    return any((folder / target).is_file() for folder in [tools, *tools.iterdir()]
               if folder.is_dir())


def check(src, includes, tools=None):
    faults = []
    for rel, kind, target in includes:
        here = folder_of(rel)
        if here == TOOLS:
            if kind == "<" and target.split("/")[0].startswith("SDL"):
                faults.append(f"{rel}: includes <{target}>; only src/platform sees SDL")
            continue
        if kind == '"':
            there = target.split("/")[0]
            if from_tools(src, tools, rel, target):
                faults.append(f"{rel}: includes {target}, a header of tools/; tools may use "
                              "src/, never the reverse")
                continue
            if there not in LEVEL:
                continue
            if here != TOP:
                if here not in LEVEL:
                    faults.append(f"{rel}: folder {here} is not in the layer list")
                    continue
                if LEVEL[there] > LEVEL[here] or (LEVEL[there] == LEVEL[here] and
                                                    there != here):
                    faults.append(f"{rel}: includes {target}, from the higher folder {there}")
            for backend in BACKENDS:
                if target.startswith(backend + "/") and not rel.startswith(backend + "/"):
                    faults.append(f"{rel}: includes {target}, a header of the {backend} backend")
        elif target.split("/")[0].startswith("SDL") and here != "platform":
            faults.append(f"{rel}: includes <{target}>; only src/platform sees SDL")
        if rel.startswith("platform/headless/") and target.split("/")[0].startswith("SDL"):
            faults.append(f"{rel}: the headless backend includes <{target}>")
    for path in sources(src / "platform"):
        rel = path.relative_to(src).as_posix()
        if rel.startswith("platform/sdl/"):
            continue
        for number, line in enumerate(strip_comments(path.read_text(encoding="utf-8"))
                                      .splitlines(), 1):
            call = DEVICE_CALL.search(line)
            if call:
                faults.append(f"{rel}:{number}: calls {call.group(1)}, a device call of SDL; "
                              "only src/platform/sdl may")
    return faults


def folder_edges(includes):
    edges = set()
    for rel, kind, target in includes:
        here, there = folder_of(rel), target.split("/")[0]
        if kind == '"' and there in LEVEL and there != here:
            edges.add((here, there))
    return edges


def draw(includes):
    """The folders top layer first, each with what it holds, and a matrix: a dot where the row's
    folder includes headers of the column's folder. Bands mark the layers."""
    rows = []
    if any(folder_of(rel) == TOOLS for rel, _, _ in includes):
        rows.append((TOOLS, "content compiler, autoplay, soak: they use src/", len(LAYERS) + 1))
    rows.append((TOP, "picks a backend, runs the shell", len(LAYERS)))
    for level in range(len(LAYERS) - 1, -1, -1):
        folders, note = LAYERS[level]
        notes = note.split(" | ")
        for k, folder in enumerate(folders):
            rows.append((folder, notes[min(k, len(notes) - 1)], level))
    names = [name for name, _, _ in rows]
    edges = folder_edges(includes)
    cell, name_w, note_w, top, left = 30, 120, 520, 118, 16
    grid_x = left + name_w + note_w
    width = grid_x + cell * len(rows) + 40
    height = top + cell * len(rows) + 56
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="sans-serif" font-size="13">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<text x="{left}" y="26" font-size="16" font-weight="bold">The folders of src/ and '
           'tools/, top layer first</text>',
           f'<text x="{left}" y="46" fill="#444">A dot: the row\'s folder includes headers of '
           'the column\'s folder. Every dot sits below the diagonal: no include runs back '
           'up.</text>']
    shades = ["#eef3fa", "#ffffff"]
    for i, (name, note, level) in enumerate(rows):
        y = top + i * cell
        out.append(f'<rect x="{left}" y="{y}" width="{width - 2 * left}" height="{cell}" '
                   f'fill="{shades[level % 2]}"/>')
        label = {TOP: "src/main.cpp", TOOLS: "tools/"}.get(name, "src/" + name)
        out.append(f'<text x="{left + 6}" y="{y + 20}" font-weight="bold">'
                   f'{html.escape(label)}</text>')
        out.append(f'<text x="{left + name_w}" y="{y + 20}" fill="#333">'
                   f'{html.escape(note)}</text>')
    for j, name in enumerate(names):
        x = grid_x + j * cell + cell / 2
        out.append(f'<text transform="translate({x + 4:.0f},{top - 6}) rotate(-60)">'
                   f'{html.escape(name)}</text>')
    for i, (here, _, level_here) in enumerate(rows):
        for j, (there, _, level_there) in enumerate(rows):
            cx, cy = grid_x + j * cell + cell / 2, top + i * cell + cell / 2
            if i == j:
                out.append(f'<rect x="{cx - cell / 2 + 3:.0f}" y="{cy - cell / 2 + 3:.0f}" '
                           f'width="{cell - 6}" height="{cell - 6}" fill="#d8d8d8"/>')
            elif (here, there) in edges:
                colour = "#c0392b" if level_there >= level_here else "#2c3e70"
                out.append(f'<circle cx="{cx:.0f}" cy="{cy:.0f}" r="7" fill="{colour}"/>')
    out.append(f'<rect x="{grid_x}" y="{top}" width="{cell * len(rows)}" '
               f'height="{cell * len(rows)}" fill="none" stroke="#889"/>')
    out.append(f'<text x="{left}" y="{height - 20}" fill="#444">A red dot would be an include '
               'of the row\'s own layer or a higher one; the check fails on it.</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("src", type=Path)
    parser.add_argument("--tools", type=Path, help="also check this folder of tools")
    parser.add_argument("--svg", type=Path, help="write the picture of the layers here")
    parser.add_argument("--check-svg", type=Path, help="fail when this picture is out of date")
    args = parser.parse_args()
    includes = scan(args.src, args.tools)
    faults = check(args.src, includes, args.tools)
    picture = draw(includes)
    if args.svg:
        args.svg.write_text(picture, encoding="utf-8")
    if args.check_svg:
        old = args.check_svg.read_text(encoding="utf-8") if args.check_svg.exists() else ""
        if old != picture:
            faults.append(f"{args.check_svg}: out of date with the includes; "
                          "redraw it with `make architecture`")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    files = len(sources(args.src)) + (len(sources(args.tools)) if args.tools else 0)
    print(f"layers: ok ({len(includes)} includes in {files} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
