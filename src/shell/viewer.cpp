#include "shell/viewer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "game/actions.h"
#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/options.h"
#include "shell/timeline.h"

namespace {

constexpr std::array<int, 7> speedLadder = {1, 2, 4, 8, 16, 32, SpeedMax};
constexpr int NormalQuarters = 4;
constexpr int32_t SeekFrames = 5 * 60;
// Seeking to the area start from this close to it goes to the one before.
constexpr int32_t AreaStartSlack = 60;
// The bar stays this many shown passes after the viewer was last used.
constexpr int64_t BarPasses = 180;
// Look-ahead passes played with each shown pass (a few milliseconds undrawn).
constexpr int64_t LookAheadBudget = 1000;
// "max" plays this many passes a shown pass headless; the window fills about 10 ms.
constexpr int MaxHeadlessPasses = 64;
constexpr int64_t MaxWindowUs = 10000;
constexpr int MaxStepPasses = 100000;

// Joypad buttons (as pad bits) the viewer uses, unless the key configuration gives them to the
// game: Back pauses, LB and RB seek, LT rewinds while held, RT is faster (a step while paused),
// the left stick's button slower, the right stick's x1, Guide the input display.
constexpr int32_t PadBack = PadButton1 << 6, PadLb = PadButton1 << 4, PadRb = PadButton1 << 5,
                  PadLt = PadButton1 << 11, PadRt = PadButton1 << 12, PadL3 = PadButton1 << 8,
                  PadR3 = PadButton1 << 9, PadGuide = PadButton1 << 10;

struct Viewer {
    int quarters = NormalQuarters;
    int carry = 0; // quarters of a pass owed at the slow speeds
    bool paused = false;
    bool inputsShown = false;
    int64_t barUntil = 0;
    uint32_t lastKeys = 0;
    int32_t lastButtons = 0;
    int64_t backTo = -1; // a scripted rewind's last pass
    bool hadFocus = true;
    bool hasPicture = false;
    std::array<uint32_t, ScreenWidth * ScreenHeight> picture{};
};
Viewer viewer;

// The Play frame shown last: the one before the next to play.
int32_t ShownFrame() {
    return game.replayFrame > 0 ? static_cast<int32_t>(game.replayFrame) - 1 : 0;
}

int32_t TotalFrames() {
    // Known to the end, or as far as the look-ahead can go (a screen waiting for a press); a
    // recording may hold frames past where its play ends.
    if (timeline::Ended() || timeline::Stalled()) return timeline::LastPlayFrame() + 1;
    return static_cast<int32_t>(std::max<uint32_t>(game.replayLength + 1, 1));
}

void ShowBar() {
    viewer.barUntil = KitPasses() + BarPasses;
}

// Shows the pass that plays `frame` (the last Play frame when it is never played).
void SeekFrame(int32_t frame) {
    frame = std::max(frame, 0);
    int64_t pass = timeline::PassOfPlayFrame(frame);
    if (pass < 0) pass = timeline::PassOfPlayFrame(timeline::LastPlayFrame());
    if (pass < 0) return;
    timeline::Goto(pass, true, true);
    viewer.backTo = -1;
}

void SeekArea(bool next) {
    const int32_t shown = ShownFrame();
    if (next) {
        for (;;) {
            for (const timeline::AreaMark& m : timeline::Marks()) {
                if (m.playFrame > shown) {
                    SeekFrame(m.playFrame);
                    return;
                }
            }
            const int64_t known = timeline::Known();
            timeline::Extend(known + 20000, 20000);
            if (timeline::Known() == known) return; // no later area
        }
    }
    int32_t target = 0;
    for (const timeline::AreaMark& m : timeline::Marks())
        if (m.playFrame + AreaStartSlack <= shown) target = m.playFrame;
    SeekFrame(target);
}

void SeekEnd() {
    while (!timeline::Ended()) {
        const int64_t known = timeline::Known();
        timeline::Extend(known + 20000, 20000);
        if (timeline::Known() == known) break;
    }
    SeekFrame(timeline::LastPlayFrame());
}

// The pass `count` Play passes before the shown one.
int64_t PlayPassesBack(int64_t count) {
    int64_t p = timeline::Current();
    while (p > 1 && count > 0) {
        --p;
        if (timeline::PlayFrameOf(p) >= 0) --count;
    }
    return std::max<int64_t>(p, 1);
}

void ChangeSpeed(int step) {
    auto at = std::find(speedLadder.begin(), speedLadder.end(), viewer.quarters);
    auto index = at == speedLadder.end() ? 2 : at - speedLadder.begin();
    index = std::clamp<ptrdiff_t>(index + step, 0, static_cast<ptrdiff_t>(speedLadder.size()) - 1);
    viewer.quarters = speedLadder[static_cast<size_t>(index)];
    viewer.carry = 0;
}

// Game passes this shown pass plays (forward or back) at the current speed.
int PassesNow() {
    if (viewer.quarters == SpeedMax) return IsHeadless() ? MaxHeadlessPasses : -1;
    viewer.carry += viewer.quarters;
    const int n = viewer.carry / NormalQuarters;
    viewer.carry %= NormalQuarters;
    return n;
}

enum class Shown { Held, Drawn, Ended };

// The pass that ended the playback has run. Headless the run ends there, as plain playback's
// does; the window keeps the film, paused on the picture before, so it can be rewound.
Shown AtTheEnd() {
    if (IsHeadless() || timeline::Current() < 2) return Shown::Ended;
    timeline::Goto(timeline::Current() - 1, true, false);
    viewer.paused = true;
    return Shown::Drawn;
}

// Runs live passes up to the next Play frame, drawing that one.
Shown StepPlayFrame(int32_t pad) {
    for (int i = 0; i < MaxStepPasses; ++i) {
        const bool play = Scene == SceneId::Play;
        if (!timeline::StepLive(pad, play, true)) return AtTheEnd();
        if (play) return Shown::Drawn;
    }
    return Shown::Drawn;
}

// Words of the pad script and presses of the viewer's keys and buttons; a seek or a step shows
// its picture at once.
// What the pass shows, the last action that draws winning (an end stays the end).
struct Outcome {
    Shown shown = Shown::Held;
    void Act(Shown s) {
        if (s != Shown::Held && shown != Shown::Ended) shown = s;
    }
};

// The viewer words of the pad script for this pass, in order.
void TakeWords(const ViewerInput& in, int32_t pad, Outcome& out) {
    for (int i = 0; i < in.wordCount; ++i) {
        const ViewerWord& w = in.words[i];
        ShowBar();
        switch (w.kind) {
        case ViewerWordKind::Speed:
            viewer.quarters = static_cast<int>(w.value);
            viewer.carry = 0;
            break;
        case ViewerWordKind::Seek:
            SeekFrame(static_cast<int32_t>(std::min<int64_t>(w.value, INT32_MAX)));
            out.Act(Shown::Drawn);
            break;
        case ViewerWordKind::Back: viewer.backTo = PlayPassesBack(w.value); break;
        case ViewerWordKind::Step:
            viewer.paused = true;
            out.Act(StepPlayFrame(pad));
            break;
        case ViewerWordKind::Hold: viewer.paused = true; break;
        case ViewerWordKind::Go: viewer.paused = false; break;
        }
    }
}

// The viewer's keys and pad buttons newly down this pass.
struct Presses {
    uint32_t pressed;
    int32_t tapped;
};

// The configured keys stay the game's (a Pause button stays Pause).
Presses ReadPresses(const ViewerInput& in, bool& rewinding) {
    const int32_t configured = input.keyUp | input.keyDown | input.keyLeft | input.keyRight |
                               input.keyAttack | input.keyJump | input.keyShoot | input.keyPause;
    const int32_t buttons = in.padButtons & ~configured;
    const uint32_t keys = in.keys;
    const Presses p{keys & ~viewer.lastKeys, buttons & ~viewer.lastButtons};
    viewer.lastKeys = keys;
    viewer.lastButtons = buttons;
    rewinding = (keys & ViewerKeyRewind) != 0 || (buttons & PadLt) != 0;
    if (p.pressed != 0 || p.tapped != 0 || rewinding || in.pointerMoved) ShowBar();
    return p;
}

// Pause, step, speed and the input display.
void TakePlayKeys(Presses p, int32_t pad, Outcome& out) {
    if ((p.pressed & ViewerKeyPause) != 0 || (p.tapped & PadBack) != 0) {
        viewer.paused = !viewer.paused;
    }
    const bool stepPad = (p.tapped & PadRt) != 0 && viewer.paused;
    if ((p.pressed & ViewerKeyStep) != 0 || stepPad) {
        viewer.paused = true;
        out.Act(StepPlayFrame(pad));
    }
    if ((p.pressed & ViewerKeySlower) != 0 || (p.tapped & PadL3) != 0) ChangeSpeed(-1);
    if ((p.pressed & ViewerKeyFaster) != 0 || ((p.tapped & PadRt) != 0 && !stepPad)) {
        ChangeSpeed(1);
    }
    if ((p.pressed & ViewerKeyNormal) != 0 || (p.tapped & PadR3) != 0) {
        viewer.quarters = NormalQuarters;
        viewer.carry = 0;
    }
    if ((p.pressed & ViewerKeyInputs) != 0 || (p.tapped & PadGuide) != 0)
        viewer.inputsShown = !viewer.inputsShown;
}

// Seeks by keys, buttons and a click on the bar.
void TakeSeeks(const ViewerInput& in, Presses p, Outcome& out) {
    auto seek = [&](int32_t frame) {
        SeekFrame(frame);
        out.Act(Shown::Drawn);
    };
    if ((p.pressed & ViewerKeySeekBack) != 0 || (p.tapped & PadLb) != 0)
        seek(ShownFrame() - SeekFrames);
    if ((p.pressed & ViewerKeySeekForward) != 0 || (p.tapped & PadRb) != 0)
        seek(ShownFrame() + SeekFrames);
    if ((p.pressed & (ViewerKeyPreviousArea | ViewerKeyNextArea)) != 0) {
        SeekArea((p.pressed & ViewerKeyNextArea) != 0);
        out.Act(Shown::Drawn);
    }
    if ((p.pressed & ViewerKeyStart) != 0) seek(0);
    if ((p.pressed & ViewerKeyEnd) != 0) {
        SeekEnd();
        out.Act(Shown::Drawn);
    }
    if (in.clickX >= 0 && in.clickY >= PanelTop && in.clickY <= PanelBottom) {
        ShowBar();
        const int x = std::clamp(in.clickX, BarLeft, BarRight);
        seek(static_cast<int32_t>(static_cast<int64_t>(x - BarLeft) * TotalFrames() /
                                  (BarRight - BarLeft + 1)));
    }
}

Shown TakeActions(const ViewerInput& in, int32_t pad, bool& rewinding) {
    Outcome out;
    TakeWords(in, pad, out);
    const Presses p = ReadPresses(in, rewinding);
    TakePlayKeys(p, pad, out);
    TakeSeeks(in, p, out);
    return out.shown;
}

// Plays this shown pass's share of passes, forward or back.
Shown Advance(int32_t pad, bool rewinding) {
    const bool back = rewinding || viewer.backTo >= 0;
    if (!back && viewer.paused) return Shown::Held;
    int n = PassesNow();
    if (n == 0) return Shown::Held;
    if (back) {
        if (n < 0)
            n = MaxHeadlessPasses * 4; // rewinding "max": big strides, still picture by picture
        int64_t target = std::max<int64_t>(timeline::Current() - n, 1);
        if (viewer.backTo >= 0) target = std::max(target, viewer.backTo);
        if (viewer.backTo >= 0 && timeline::Current() <= viewer.backTo) {
            viewer.backTo = -1;
            return Shown::Held;
        }
        if (target >= timeline::Current()) return Shown::Held;
        timeline::Goto(target, true, true);
        if (viewer.backTo >= 0 && timeline::Current() <= viewer.backTo) viewer.backTo = -1;
        return Shown::Drawn;
    }
    SetSoundPlayback(viewer.quarters == NormalQuarters ? SoundClock : SoundSilent);
    const int64_t started = NowUs();
    for (int i = 0; n < 0 || i < n; ++i) {
        const bool last = n > 0 ? i == n - 1 : NowUs() - started >= MaxWindowUs || i >= 2000;
        if (!timeline::StepLive(pad, last, true)) return AtTheEnd();
        if (last) break;
    }
    return Shown::Drawn;
}

} // namespace

bool ViewerDrives() {
    return game.replayPlayback == 1 && (!IsHeadless() || ViewerWordsScripted());
}

int64_t GameLoopCount() {
    return ViewerDrives() && timeline::Begun() ? timeline::RunningPass() : KitPasses();
}

LoopPass ViewerLoopPass() {
    if (!timeline::Begun() || KitPasses() <= 1) {
        SetGameClockMs(-1);
        SetPadOverride(0, 0);
        viewer = Viewer{};
        timeline::Begin(NowMs(), ReadPad());
        SetSoundPlayback(SoundClock);
    }
    ViewerInput in;
    ReadViewerInput(in);
    SetPadOverride(0, 0);
    const int32_t pad = ReadPad();

    // Losing the window's focus pauses the film (the game's own focus pause never sees it).
    const bool focus = WindowHasFocus() != 0;
    if (!focus && viewer.hadFocus && playerOptions.pauseOnFocusLoss) viewer.paused = true;
    viewer.hadFocus = focus;

    bool rewinding = false;
    Shown shown = TakeActions(in, pad, rewinding);
    if (shown == Shown::Held) shown = Advance(pad, rewinding);
    if (shown == Shown::Ended || timeline::TraceFailed()) return LoopPass::End;
    // The sound plays only while the film runs forward at x1.
    const bool forward = !viewer.paused && !rewinding && viewer.backTo < 0;
    SetSoundPlayback(forward && viewer.quarters == NormalQuarters ? SoundClock : SoundSilent);

    // A run that never draws (--no-raster) has no picture to hold.
    const bool drawing = SetDrawingSkipped(0) == 0;
    SetDrawingSkipped(drawing ? 0 : 1);
    if (shown == Shown::Drawn && drawing) {
        std::memcpy(viewer.picture.data(), FramePixels(), sizeof viewer.picture);
        viewer.hasPicture = true;
    } else if (viewer.hasPicture && drawing) {
        LoadFramePixels(viewer.picture.data());
    }
    ViewerView view{};
    view.frame = ShownFrame();
    view.total = TotalFrames();
    view.quarters = viewer.quarters;
    view.paused = viewer.paused;
    view.rewinding = rewinding || viewer.backTo >= 0;
    view.inputsShown = viewer.inputsShown;
    view.barShown = KitPasses() < viewer.barUntil || viewer.paused || view.rewinding;
    view.stage = game.stage;
    view.area = game.area;
    DrawViewerOverlay(view);
    PresentFrame();
    timeline::Extend(INT64_MAX, LookAheadBudget);
    return LoopPass::Continue;
}
