/*
 * Runs a playback's loop passes one at a time, remembers the pad and Play frame of each, and
 * stores whole-game states along the way, so that an earlier pass can be reached again by
 * restoring and re-running. StepLive and Extend append passes through MaybeKeyframe, RunPass and
 * Record, in that order; Goto re-runs kept passes and records nothing. There is one live game
 * state: current tells which pass it is after, and tail holds the timeline's end as bytes once the
 * live state may be elsewhere. Begin must come before the first pass is run.
 */
#include "shell/timeline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>

#include "game/actions.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/entry.h"
#include "shell/snapshot.h"

namespace timeline {
namespace {

// A state is kept in chunks; a keyframe shares every chunk that has not changed since the one
// before it (the map, the sound table and idle pools mostly), which keeps an hour small.
constexpr size_t ChunkBytes = 512;
using Chunk = std::shared_ptr<uint8_t[]>;

// A chunk is not written again once stored, so neighbouring keyframes can own the same one; it is
// freed with the last keyframe that holds it.
struct Keyframe {
    int64_t pass; // the state before this pass
    std::vector<Chunk> chunks;
};

bool begun = false;
int64_t clockBase = 0;
// The pad as given, before EffectivePad: Extend masks it afresh for each pass, since the bits the
// game reads change with the scene.
int32_t aheadPad = 0;
int drawingSkipped = 0; // the run's own setting (--no-raster)
int64_t current = 0;
std::vector<int32_t> pads;      // [pass - 1]: the pad the pass took (as the game reads it)
std::vector<int32_t> frames;    // [pass - 1]: the Play frame it played, -1 for none
std::vector<int64_t> firstPass; // [frame]: the first pass that played it, -1 for none yet
std::vector<AreaMark> marks;
// In ascending order of pass, the first being for pass 1; Goto's binary search relies on both.
std::vector<Keyframe> keyframes;
bool ended = false;
bool stalled = false;
int64_t idle = 0;         // passes without a Play frame at the timeline's end
int64_t lastPlayPass = 0; // the timeline's last Play pass (0: none)
// The state before pass Known() + 1; the live state itself while tailLive.
std::vector<uint8_t> tail;
bool tailLive = true;

// A snapshot is plain data, table by table: each is copied as bytes.
template <class Tuple> constexpr size_t PlainBytes() {
    return std::apply([](const auto&... table) { return (sizeof table + ... + size_t{0}); },
                      Tuple{});
}
constexpr size_t SnapshotBytes = PlainBytes<decltype(GameSnapshot::tables)>();

void SnapshotToBytes(const GameSnapshot& s, uint8_t* out) {
    std::apply(
        [&](const auto&... table) {
            // Tables are packed end to end in tuple order, without alignment gaps.
            // SnapshotFromBytes must walk them in the same order with the same sizes.
            size_t at = 0;
            static_assert((std::is_trivially_copyable_v<std::decay_t<decltype(table)>> && ...));
            ((std::memcpy(out + at, &table, sizeof table), at += sizeof table), ...);
        },
        s.tables);
}

void SnapshotFromBytes(GameSnapshot& s, const uint8_t* in) {
    std::apply(
        [&](auto&... table) {
            size_t at = 0;
            ((std::memcpy(&table, in + at, sizeof table), at += sizeof table), ...);
        },
        s.tables);
}

size_t StateSize() {
    return SnapshotBytes + SoundStateSize() + sizeof musicSlot;
}
size_t PaddedSize() {
    // Rounded up so that the last chunk is a whole one: 1300 bytes would become 1536, three chunks
    // of 512.
    return (StateSize() + ChunkBytes - 1) / ChunkBytes * ChunkBytes;
}

GameSnapshot& Scratch() {
    // One shared buffer, overwritten by each Capture and Apply, so its contents mean nothing
    // between calls.
    static GameSnapshot snapshot;
    return snapshot;
}

// Lays out the snapshot, then the sound state, then musicSlot, and Apply reads at the same
// offsets. The zero fill keeps the padding equal from one capture to the next, so it can't make
// the last chunk differ.
void Capture(std::vector<uint8_t>& out) {
    out.assign(PaddedSize(), 0);
    SaveGameSnapshot(Scratch());
    SnapshotToBytes(Scratch(), out.data());
    SaveSoundState(out.data() + SnapshotBytes);
    std::memcpy(out.data() + SnapshotBytes + SoundStateSize(), musicSlot.data(), sizeof musicSlot);
}

void Apply(const uint8_t* in) {
    SnapshotFromBytes(Scratch(), in);
    RestoreGameSnapshot(Scratch());
    std::memcpy(musicSlot.data(), in + SnapshotBytes + SoundStateSize(), sizeof musicSlot);
    RestoreSoundState(in + SnapshotBytes);
}

void SetClockFor(int64_t pass) {
    // The clock is worked out from the pass number, not from real time, so a pass run again sees
    // the time it saw before. Passes 0 and 1 both give clockBase; pass 61 gives 60 FrameMs more.
    SetGameClockMs(clockBase + int64_t{FrameMs} * std::max<int64_t>(0, pass - 1));
}

struct PassResult {
    bool play;
    int32_t frame, stage, area;
};

int64_t runningPass = 0;
bool traceFailed = false;

PassResult RunPass(int64_t pass, int32_t pad, bool draw, bool trace) {
    // Read before the pass runs, because the pass itself may move the scene, the frame or the area
    // on.
    PassResult r{Scene == SceneId::Play, static_cast<int32_t>(game.replayFrame), game.stage,
                 game.area};
    SetClockFor(pass);
    SetPadOverride(1, pad);
    // A drawn pass still follows the run's own setting, so with --no-raster nothing is drawn
    // either way.
    const int before = SetDrawingSkipped(draw ? drawingSkipped : 1);
    runningPass = pass;
    if (!RunGamePass(trace)) traceFailed = true;
    SetDrawingSkipped(before);
    SetPadOverride(0, 0);
    return r;
}

void MaybeKeyframe(int64_t pass) {
    // Due for the very first pass, before Play frames 0, 300, 600 and so on, and whenever 600
    // passes have gone by: after a keyframe at pass 1, a long menu gets its next at pass 601.
    const bool due = keyframes.empty() ||
                     (Scene == SceneId::Play && game.replayFrame % KeyframePlayFrames == 0) ||
                     pass - keyframes.back().pass >= KeyframeMaxPasses;
    // Truncate keeps a keyframe at the very pass it cuts from, as that state comes before the
    // changed pad, so the pass may already have one when it is run anew.
    if (!due || (!keyframes.empty() && keyframes.back().pass == pass)) return;
    static std::vector<uint8_t> bytes;
    Capture(bytes);
    Keyframe k{pass, {}};
    const size_t count = bytes.size() / ChunkBytes;
    k.chunks.reserve(count);
    // Points into keyframes, so it is valid only until the push_back at the end. Comparing chunk
    // by chunk also relies on the state size staying the same between captures.
    const Keyframe* previous = keyframes.empty() ? nullptr : &keyframes.back();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* from = bytes.data() + i * ChunkBytes;
        if (previous != nullptr && std::memcmp(previous->chunks[i].get(), from, ChunkBytes) == 0) {
            k.chunks.push_back(previous->chunks[i]);
        } else {
            Chunk c(new uint8_t[ChunkBytes]);
            std::memcpy(c.get(), from, ChunkBytes);
            k.chunks.push_back(std::move(c));
        }
    }
    keyframes.push_back(std::move(k));
}

void ApplyKeyframe(const Keyframe& k) {
    static std::vector<uint8_t> bytes;
    bytes.resize(k.chunks.size() * ChunkBytes);
    for (size_t i = 0; i < k.chunks.size(); ++i)
        std::memcpy(bytes.data() + i * ChunkBytes, k.chunks[i].get(), ChunkBytes);
    Apply(bytes.data());
}

void Record(int64_t pass, int32_t pad, const PassResult& r) {
    pads.push_back(pad);
    frames.push_back(r.play ? r.frame : -1);
    if (r.play) {
        const auto frame = static_cast<size_t>(r.frame);
        // Frames skipped over by the resize stay -1. A frame played twice keeps its earliest pass.
        if (frame >= firstPass.size()) firstPass.resize(frame + 1, -1);
        if (firstPass[frame] < 0) firstPass[frame] = pass;
        // A mark is made on a change from the mark before, so going back to an earlier area makes
        // a new one.
        if (marks.empty() || marks.back().stage != r.stage || marks.back().area != r.area)
            marks.push_back({r.frame, pass, r.stage, r.area});
        idle = 0;
        stalled = false;
        lastPlayPass = pass;
    } else if (++idle >= IdlePasses) {
        // Extend then does nothing until a Play pass is recorded or Truncate clears this.
        stalled = true;
    }
    if (Scene == SceneId::Quit) ended = true;
}

// Keeps passes 1 .. pass - 1; the live state must be the one before `pass`.
void Truncate(int64_t pass) {
    // Must run before frames is cut, since it reads the dropped passes' frames. An entry is
    // cleared only when the dropped pass was the first to play that frame.
    for (int64_t p = Known(); p >= pass; --p) {
        const int32_t frame = frames[static_cast<size_t>(p - 1)];
        if (frame >= 0 && firstPass[static_cast<size_t>(frame)] == p)
            firstPass[static_cast<size_t>(frame)] = -1;
    }
    pads.resize(static_cast<size_t>(pass - 1));
    frames.resize(static_cast<size_t>(pass - 1));
    while (!marks.empty() && marks.back().pass >= pass) marks.pop_back();
    while (!keyframes.empty() && keyframes.back().pass > pass) keyframes.pop_back();
    ended = false;
    stalled = false;
    if (lastPlayPass >= pass) {
        // Walks back to the last Play pass still kept, or to 0 when there is none.
        lastPlayPass = pass - 1;
        while (lastPlayPass >= 1 && frames[static_cast<size_t>(lastPlayPass - 1)] < 0)
            --lastPlayPass;
    }
    // Rebuilds the count Record would have reached: cutting at pass 50 with the last Play pass at
    // 40 gives 9, for passes 41 to 49.
    idle = pass - 1 - lastPlayPass;
    tailLive = true;
}

// Leaves the live state free to move: the timeline's end is kept as bytes.
void KeepTail() {
    // The bytes in tail are then already the timeline's end.
    if (!tailLive) return;
    Capture(tail);
    tailLive = false;
}

} // namespace

void Begin(int64_t clockMs, int32_t pad) {
    Forget();
    begun = true;
    clockBase = clockMs;
    aheadPad = pad;
    // The setter returns the value it replaces, so the setting is read by changing it and putting
    // it back.
    drawingSkipped = SetDrawingSkipped(0);
    SetDrawingSkipped(drawingSkipped);
}

bool Begun() {
    return begun;
}

void Forget() {
    begun = false;
    current = 0;
    pads.clear();
    frames.clear();
    firstPass.clear();
    marks.clear();
    keyframes.clear();
    tail.clear();
    tailLive = true;
    ended = false;
    stalled = false;
    idle = 0;
    lastPlayPass = 0;
    runningPass = 0;
    traceFailed = false;
}

bool TraceFailed() {
    return traceFailed;
}

int64_t Current() {
    return current;
}
int64_t Known() {
    return static_cast<int64_t>(pads.size());
}
bool Ended() {
    return ended;
}
bool Stalled() {
    return stalled;
}

int64_t RunningPass() {
    return runningPass;
}

// Must be asked before the pass runs, as the answer depends on the scene then. Dropping unread
// bits means that holding, say, a jump key during a played-back Play frame does not differ from
// the kept pad and so does not cut the timeline.
int32_t EffectivePad(int32_t pad) {
    // A Play frame of a playback reads only the live Pause; the menus read the configured keys.
    if (Scene == SceneId::Play && game.replayPlayback == 1)
        return pad & (input.keyPause | PadStart);
    return pad & (input.keyUp | input.keyDown | input.keyLeft | input.keyRight | input.keyAttack |
                  input.keyJump | input.keyShoot | input.keyPause | PadStart);
}

bool StepLive(int32_t pad, bool draw, bool trace) {
    const int64_t pass = current + 1;
    const int32_t effective = EffectivePad(pad);
    // The live state is the one before this pass, as Truncate needs. Known() is then pass - 1, so
    // the pass is recorded as new below.
    if (pass <= Known() && pads[static_cast<size_t>(pass - 1)] != effective) Truncate(pass);
    if (pass <= Known()) {
        RunPass(pass, pads[static_cast<size_t>(pass - 1)], draw, trace);
    } else {
        MaybeKeyframe(pass);
        Record(pass, effective, RunPass(pass, effective, draw, trace));
        aheadPad = pad;
        tailLive = true; // the live state is the timeline's end again
    }
    current = pass;
    return Scene != SceneId::Quit;
}

void Goto(int64_t pass, bool draw, bool trace) {
    const int64_t target = std::clamp<int64_t>(pass, 1, Known());
    if (target < 1) return;
    // Only at the end can the live state be the sole copy of it, so it is saved before being
    // moved.
    if (current == Known()) KeepTail();
    const int previousSound = SetSoundPlayback(SoundSilent);
    auto k = std::upper_bound(keyframes.begin(), keyframes.end(), target,
                              [](int64_t p, const Keyframe& kf) { return p < kf.pass; });
    // upper_bound finds the first keyframe after the target, so the one before it is the latest at
    // or before the target.
    const Keyframe& key = *(k - 1); // the first keyframe is before pass 1
    // Runs on from the live state when that lies between the keyframe and the target. With a
    // keyframe at 601, going from 650 to 700 runs 50 passes; from 700 to 699 it restores 601 and
    // runs 99. Asking for the current pass restores too, so that its picture is drawn again.
    if (!(current < target && current >= key.pass - 1)) {
        ApplyKeyframe(key);
        current = key.pass - 1;
    }
    while (current < target) {
        const int64_t p = current + 1;
        RunPass(p, pads[static_cast<size_t>(p - 1)], draw && p == target, trace && p == target);
        current = p;
    }
    tailLive = false;
    SetClockFor(current);
    SetSoundPlayback(previousSound);
}

void Extend(int64_t untilPass, int64_t budget) {
    if (ended || stalled || Known() >= untilPass || budget <= 0) return;
    const int previousSound = SetSoundPlayback(SoundDetached);
    static std::vector<uint8_t> live;
    // Look-ahead runs in the one live state, so the shown state is set aside here and put back
    // after the loop.
    Capture(live);
    if (!tailLive) Apply(tail.data());
    for (int64_t n = 0; !ended && !stalled && Known() < untilPass && n < budget; ++n) {
        const int64_t pass = Known() + 1;
        const int32_t effective = EffectivePad(aheadPad);
        MaybeKeyframe(pass);
        Record(pass, effective, RunPass(pass, effective, false, false));
    }
    Capture(tail);
    tailLive = false;
    Apply(live.data());
    // The look-ahead passes moved the clock too, and it is not part of the captured bytes.
    SetClockFor(current);
    SetSoundPlayback(previousSound);
}

int64_t PassOfPlayFrame(int32_t frame) {
    if (frame < 0) return -1;
    // Each round either adds passes or finds the timeline ended or stalled, in which case an
    // unplayed frame gives -1.
    for (;;) {
        const auto f = static_cast<size_t>(frame);
        if (f < firstPass.size() && firstPass[f] >= 0) return firstPass[f];
        if (ended || stalled) return -1;
        Extend(Known() + 20000, 20000);
    }
}

int32_t PlayFrameOf(int64_t pass) {
    if (pass < 1 || pass > Known()) return -1;
    return frames[static_cast<size_t>(pass - 1)];
}

int32_t LastPlayFrame() {
    return lastPlayPass >= 1 ? frames[static_cast<size_t>(lastPlayPass - 1)] : -1;
}

const std::vector<AreaMark>& Marks() {
    return marks;
}

Figures Measure() {
    Figures f{keyframes.size(), 0, 0, StateSize()};
    for (size_t k = 0; k < keyframes.size(); ++k) {
        f.keyframeBytes += keyframes[k].chunks.capacity() * sizeof(Chunk) + sizeof(Keyframe);
        // Chunks are shared only with the keyframe just before, at the same index, so comparing
        // neighbours counts each one once. The two pointers added per chunk are an estimate of the
        // count block.
        for (size_t i = 0; i < keyframes[k].chunks.size(); ++i) {
            if (k == 0 || keyframes[k].chunks[i] != keyframes[k - 1].chunks[i])
                f.keyframeBytes += ChunkBytes + 2 * sizeof(void*); // and its count block
        }
    }
    f.tableBytes = pads.capacity() * sizeof(int32_t) + frames.capacity() * sizeof(int32_t) +
                   firstPass.capacity() * sizeof(int64_t) + marks.capacity() * sizeof(AreaMark) +
                   tail.capacity();
    return f;
}

} // namespace timeline
