// What the searching tools share (autoplay, and the boss-fixture tool of tests/fixtures/bosses):
// the game started headless in this process, a run begun through the title's replay path, one
// loop pass with a chosen Play byte, the arena of snapshots and the nodes of a beam search,
// and the replay file they write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/snapshot.h"

namespace search {

// Loop passes run so far.
extern int64_t framesRun;

// One loop pass of the game, as the frame loop runs it; a Play frame takes `pad` (action bits,
// written into the replay buffer it reads).
void Pass(uint8_t pad);

// The kit started headless in the working folder and the game's tables loaded, as the
// program starts; `padPath` (or nullptr) the live pad the screens between Play frames read.
bool StartGame(const char* padPath);

// Begins a run in replay playback with `mode` and `seed`: a start file `stem`.rep is written,
// read by the title and removed. False (and a message) when it was not read.
bool StartRun(int mode, uint32_t seed, const std::string& stem);

// The replay file exactly as the game writes it: mode, seed, frame count, one byte a frame.
bool WriteReplayFile(const std::string& path, int mode, uint32_t seed,
                     const std::vector<uint8_t>& inputs);
void WriteText(const std::string& path, const char* text);
// `path` taken from the working folder when it is relative.
std::string Absolute(const std::string& path);

// Snapshots are big (the tile map alone is 120 KB): a fixed arena, reused through a free list.
struct Arena {
    std::vector<GameSnapshot> slots;
    std::vector<int> free;
    explicit Arena(std::size_t count);
    // -1 when every slot is taken.
    int Take();
    void Give(int i);
    GameSnapshot& operator[](int i) { return slots[static_cast<std::size_t>(i)]; }
};

struct Node {
    int state = -1;              // its slot in the arena
    std::vector<uint8_t> inputs; // one byte per Play frame so far
    double score = 0;
    bool done = false;
};

} // namespace search
