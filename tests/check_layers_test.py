#!/usr/bin/env python3
"""The layering check finds what it is there to find, in small made-up source trees."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))
import check_layers  # noqa: E402


def faults_of(files):
    """Writes {path under src, or tools/ and a path under tools: text} into a fresh tree and
    returns the check's faults."""
    with tempfile.TemporaryDirectory() as folder:
        src, tools = Path(folder) / "src", Path(folder) / "tools"
        src.mkdir()
        tools.mkdir()
        for rel, text in files.items():
            path = tools / rel[len("tools/"):] if rel.startswith("tools/") else src / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        return check_layers.check(src, check_layers.scan(src, tools), tools)


class Layering(unittest.TestCase):
    def test_cases(self):
        # (what, files, the fault expected, or None for a clean tree)
        cases = [
            ("downward includes", {
                "shell/a.cpp": '#include "player/player.h"\n#include "game/pools.h"\n',
                "world/b.cpp": '#include "game/body.h"\n#include "platform/kit.h"\n',
                "main.cpp": '#include "shell/entry.h"\n#include "platform/kit.h"\n',
            }, None),
            ("the world reaching up to the scenes", {
                "world/map.cpp": '#include "shell/scenes.h"\n',
            }, "world/map.cpp: includes shell/scenes.h, from the higher folder shell"),
            ("the records reaching up to the world", {
                "game/pools.h": '#  include "world/map.h"\n',
            }, "game/pools.h: includes world/map.h, from the higher folder world"),
            ("a subsystem reaching up to the hero", {
                "effects/bolts.cpp": '#include "player/player.h"\n',
            }, "effects/bolts.cpp: includes player/player.h, from the higher folder player"),
            ("the enemies and effects pair", {
                "enemies/defeat.cpp": '#include "effects/explosions.h"\n',
                "effects/bolts.cpp": '#include "effects/defeat.h"\n',
            }, None),
            ("a folder nobody placed in a layer", {
                "audio/mixer.cpp": '#include "game/assets.h"\n',
            }, "audio/mixer.cpp: folder audio is not in the layer list"),
            ("SDL outside the platform", {
                "shell/entry.cpp": "#include <SDL.h>\n",
            }, "shell/entry.cpp: includes <SDL.h>; only src/platform sees SDL"),
            ("SDL in the headless backend", {
                "platform/headless/headless.cpp": "#include <SDL_events.h>\n",
            }, "the headless backend includes <SDL_events.h>"),
            ("an event call in the headless backend", {
                "platform/headless/headless.cpp": "void F() { SDL_PollEvent(nullptr); }\n",
            }, "platform/headless/headless.cpp:1: calls SDL_PollEvent"),
            ("a mixer call in the shared kit", {
                "platform/sound.cpp": "void F() {\n    Mix_HaltChannel(-1);\n}\n",
            }, "platform/sound.cpp:2: calls Mix_HaltChannel"),
            ("a window call in the shared kit", {
                "platform/kit.cpp": "void F() { SDL_SetWindowTitle(w, t); }\n",
            }, "platform/kit.cpp:1: calls SDL_SetWindowTitle"),
            ("decoding in the shared kit, devices in the SDL backend, calls in comments", {
                "platform/images.cpp": "#include <SDL_image.h>\nvoid F() { IMG_Load(p); "
                                       "SDL_LockSurface(s); TTF_OpenFont(f, 12); }\n",
                "platform/kit.cpp": "// the SDL backend calls SDL_Init( and Mix_OpenAudio(\n",
                "platform/sdl/display.cpp": "#include <SDL.h>\nvoid F() { SDL_PollEvent(e); "
                                            "SDL_CreateWindow(t, 0, 0, 1, 1, 0); }\n",
                "platform/sdl/audio.cpp": "void F() { Mix_PlayChannel(-1, c, 0); }\n",
            }, None),
            ("a backend's own header used outside it", {
                "platform/kit.cpp": '#include "platform/sdl/sdl_internal.h"\n',
            }, "platform/kit.cpp: includes platform/sdl/sdl_internal.h, a header of the "
               "platform/sdl backend"),
        ]
        for what, files, expected in cases:
            with self.subTest(what):
                faults = faults_of(files)
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn(expected, faults[0])


class Picture(unittest.TestCase):
    def test_picture_follows_the_includes(self):
        with tempfile.TemporaryDirectory() as folder:
            src = Path(folder) / "src"
            (src / "world").mkdir(parents=True)
            (src / "world" / "map.cpp").write_text('#include "game/game_state.h"\n')
            before = check_layers.draw(check_layers.scan(src))
            # An include between two other folders adds exactly one dot to the picture.
            (src / "player").mkdir()
            (src / "player" / "hero.cpp").write_text('#include "world/map.h"\n')
            after = check_layers.draw(check_layers.scan(src))
            self.assertEqual(before.count("<circle"), 1)
            self.assertEqual(after.count("<circle"), 2)
            # Only includes of other folders count, and a second include of the same pair
            # draws nothing new.
            (src / "player" / "drawing.cpp").write_text(
                '#include "world/camera.h"\n#include "player/player.h"\n')
            self.assertEqual(check_layers.draw(check_layers.scan(src)), after)

    def test_tools_drawn_on_top(self):
        with tempfile.TemporaryDirectory() as folder:
            src, tools = Path(folder) / "src", Path(folder) / "tools"
            (src / "world").mkdir(parents=True)
            (src / "world" / "map.cpp").write_text('#include "game/game_state.h"\n')
            (tools / "autoplay").mkdir(parents=True)
            (tools / "autoplay" / "autoplay.cpp").write_text('#include "world/map.h"\n')
            picture = check_layers.draw(check_layers.scan(src, tools))
            self.assertIn("tools/</text>", picture)
            self.assertEqual(picture.count("<circle"), 2)
            self.assertNotIn('fill="#c0392b"', picture)


if __name__ == "__main__":
    unittest.main()
