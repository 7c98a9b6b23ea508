// The replay viewer's timeline: every loop pass of a playback from its start, each with the pad
// it took, and keyframes (whole-game states) every few seconds of Play time. Any pass can be
// shown again by restoring the keyframe before it and playing the kept passes up to it, so the
// game at every pass is exactly what it was the first time through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace timeline {

// A keyframe is made before the Play frame of every multiple of this, and at least this many
// passes apart outside Play.
constexpr int32_t KeyframePlayFrames = 300;
constexpr int64_t KeyframeMaxPasses = 600;
// The look-ahead stops after this many passes in a row without a Play frame (a menu waiting
// for a press): the timeline ends there until the passes are played live.
constexpr int64_t IdlePasses = 36000;

struct AreaMark {
    int32_t playFrame;
    int64_t pass;
    int32_t stage, area;
};

// Starts the timeline at the live state, which must be the state before the playback's first
// pass. `clockMs` is the game clock on that pass; `pad` what the look-ahead assumes is held.
void Begin(int64_t clockMs, int32_t pad);
bool Begun();
void Forget();

// The pass the live state is after (0: before the first).
int64_t Current();
// A trace line could not be written: the run must end.
bool TraceFailed();
// The pass being run (or last run): the game's own loop count while the viewer drives.
int64_t RunningPass();
// Passes the timeline holds, and whether its last one ended the playback.
int64_t Known();
bool Ended();
// The look-ahead stopped in a scene waiting for a press (see IdlePasses).
bool Stalled();

// The pad bits a pass takes, reduced to those the game reads in the state it is in.
int32_t EffectivePad(int32_t pad);
// Runs the next pass live with `pad`. A kept pass the pad would change is dropped, with all
// after it. Returns false when the pass ended the playback.
bool StepLive(int32_t pad, bool draw, bool trace);
// Makes the live state the one after `pass` (1..Known()), the last pass drawn and traced when
// asked.
void Goto(int64_t pass, bool draw, bool trace);
// Plays the look-ahead on, with the pad of the last live pass held, up to `untilPass` (or the
// end) and for at most `budget` passes. The live state stays as it was.
void Extend(int64_t untilPass, int64_t budget);
// The first pass that plays Play frame `frame`, looking ahead as far as needed; -1 when the
// playback never plays it.
int64_t PassOfPlayFrame(int32_t frame);
// The Play frame a pass played, -1 when it was not a Play pass.
int32_t PlayFrameOf(int64_t pass);
// The last Play frame the timeline knows.
int32_t LastPlayFrame();
const std::vector<AreaMark>& Marks();

struct Figures {
    size_t keyframes;
    size_t keyframeBytes; // chunks kept (shared ones once) and their index
    size_t tableBytes;    // the per-pass tables
    size_t stateBytes;    // one whole state, uncompressed
};
Figures Measure();

} // namespace timeline
