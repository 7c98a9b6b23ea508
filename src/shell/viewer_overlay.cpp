// What the viewer draws over the game's picture: the timeline bar with its help line, the speed
// label and the recorded buttons. Never drawn into the game's state: only over the frame shown.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/actions.h"
#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/replay.h"
#include "shell/timeline.h"
#include "shell/viewer.h"

namespace {

constexpr int TextSize = 12;

void Text(int x, int y, const char* text, uint32_t colour) {
    DrawText(x, y, text, colour);
}

int Width(const char* text) {
    return TextWidth(text, static_cast<int>(std::strlen(text)));
}

// Counts 60 frames to the second, and the last two digits are hundredths, rounded down: frame 3725
// is 62 seconds and 5 frames, written 1:02.08. Minutes run on past 59, as there is no hours field.
void Clock(char* out, size_t size, int32_t frame) {
    const int32_t seconds = frame / 60;
    std::snprintf(out, size, "%d:%02d.%02d", seconds / 60, seconds % 60, frame % 60 * 100 / 60);
}

// Takes quarters of x1, so 4 is x1. SpeedMax is 0 and falls to the default, as does a speed not
// listed.
const char* SpeedName(int quarters) {
    switch (quarters) {
    case 1: return "x1/4";
    case 2: return "x1/2";
    case 4: return "x1";
    case 8: return "x2";
    case 16: return "x4";
    case 32: return "x8";
    default: return "max";
    }
}

void DrawBar(const ViewerView& v) {
    DrawFilledBox(0, PanelTop, ScreenWidth, PanelBottom + 1, MakeColor(12, 12, 28), 1);
    const uint32_t white = MakeColor(255, 255, 255);
    const uint32_t grey = MakeColor(180, 180, 205);
    Text(BarLeft, PanelTop + 1, "Return pause  . step  - = speed  0 x1  [ ] 5 s", grey);
    Text(BarLeft, PanelTop + 13, "PgUp PgDn area  Home End  Bksp rewind  I buttons", grey);

    char now[24], total[24], line[96];
    Clock(now, sizeof now, v.frame);
    Clock(total, sizeof total, v.total);
    std::snprintf(line, sizeof line, "%s / %s", now, total);
    Text(BarLeft, PanelTop + 25, line, white);
    // The string made by to_string lives until the end of this whole statement, so its c_str()
    // stays valid during the call. Rewinding takes precedence over paused, here and in DrawLabel.
    std::snprintf(line, sizeof line, "stage %d-%s  %s%s", v.stage,
                  IsSideArea(v.area) ? "s" : std::to_string(v.area).c_str(),
                  v.rewinding ? "<< " : "",
                  v.paused && !v.rewinding ? "paused" : SpeedName(v.quarters));
    Text(BarRight - Width(line), PanelTop + 25, line, white);

    const int span = BarRight - BarLeft;
    DrawFilledBox(BarLeft, BarTop, BarRight + 1, BarBottom + 1, MakeColor(40, 40, 60), 1);
    // Keeps the divisions below from dividing by zero.
    const int total1 = v.total > 0 ? v.total : 1;
    // Widened to 64 bits because frame times span (304) would overflow 32 bits past about seven
    // million frames. Frame 1800 of 3600 fills 152 pixels; the last frame, 3599, fills 303.
    const int filled = static_cast<int>(static_cast<int64_t>(v.frame) * span / total1);
    DrawFilledBox(BarLeft, BarTop + 2, BarLeft + filled, BarBottom - 1, MakeColor(90, 160, 255), 1);
    // Area marks: a tick where each area starts; the stage's first area a taller one.
    for (const timeline::AreaMark& m : timeline::Marks()) {
        // Uses the same scale as the fill, so a tick lies under the cursor when its frame is the
        // one shown. Ticks move if the total changes, as it can once the look-ahead finds the real
        // end.
        const int x = BarLeft + static_cast<int>(static_cast<int64_t>(m.playFrame) * span / total1);
        // A playback's opening mark is tall too, whichever area it starts in.
        const bool first = m.area == AreaFirst || m.playFrame == 0;
        DrawFilledBox(x, first ? BarTop - 3 : BarTop - 1, x + 1, BarBottom + 1,
                      first ? MakeColor(255, 220, 90) : MakeColor(255, 255, 255), 1);
    }
    // Drawn after the ticks so that they can't hide the cursor.
    DrawFilledBox(BarLeft + filled - 1, BarTop - 2, BarLeft + filled + 2, BarBottom + 3, white, 1);
}

void DrawLabel(const ViewerView& v) {
    char line[32];
    if (v.rewinding) {
        std::snprintf(line, sizeof line, "<< %s", SpeedName(v.quarters));
    } else {
        std::snprintf(line, sizeof line, "%s", v.paused ? "paused" : SpeedName(v.quarters));
    }
    // The box follows the text's width: a text 20 wide gets a box from 2 to 27 around text from 4
    // to 24.
    DrawFilledBox(2, 2, 7 + Width(line), 16, MakeColor(12, 12, 28), 1);
    Text(4, 3, line, MakeColor(255, 255, 120));
}

// The buttons recorded for the frame shown: a cross of the four directions and the three
// action buttons, lit when held.
void DrawInputs(const ViewerView& v) {
    // The sign is tested before the cast, which would turn a negative frame into a huge index. A
    // frame outside the buffer shows no button held.
    const uint8_t bits = v.frame >= 0 && static_cast<uint32_t>(v.frame) < ReplayCapacity
                             ? ReplayBuffer[static_cast<size_t>(v.frame)]
                             : 0;
    const int left = 4, top = 19;
    DrawFilledBox(left - 2, top - 2, left + 88, top + 25, MakeColor(12, 12, 28), 1);
    const uint32_t on = MakeColor(255, 230, 80), off = MakeColor(70, 70, 90);
    struct Cell {
        int x, y;
        int32_t bit;
    };
    // Cells are 6 apart but drawn with C - 1, which leaves a gap between them; the middle cell at
    // (6, 6) stays empty.
    constexpr int C = 6;
    const std::array<Cell, 4> cross = {
        {{C, 0, ActionUp}, {0, C, ActionLeft}, {2 * C, C, ActionRight}, {C, 2 * C, ActionDown}}};
    for (const Cell& c : cross)
        DrawFilledBox(left + c.x, top + c.y, left + c.x + C - 1, top + c.y + C - 1,
                      (bits & c.bit) != 0 ? on : off, 1);
    struct Button {
        const char* name;
        int32_t bit;
    };
    const std::array<Button, 3> buttons = {
        {{"ATK", ActionAttack}, {"JMP", ActionJump}, {"SHT", ActionShoot}}};
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The first button starts 22 in, clear of the cross, whose cells end before 18. The three
        // boxes start at 26, 48 and 70.
        const int x = left + 22 + static_cast<int>(i) * 22;
        const bool held = (bits & buttons[i].bit) != 0;
        DrawFilledBox(x, top + 1, x + 18, top + 11, held ? on : off, 1);
        Text(x + 9 - Width(buttons[i].name) / 2, top + 13, buttons[i].name,
             held ? on : MakeColor(200, 200, 210));
    }
}

} // namespace

void DrawViewerOverlay(const ViewerView& view) {
    // Size and weight are set here once for all the text below; the helpers set neither
    // themselves.
    SetTextSize(TextSize);
    SetTextWeight(4);
    if (view.barShown) DrawBar(view);
    // Anything other than plain x1 keeps its label after the bar has gone, so at x2 the corner
    // still says so.
    if (view.barShown || view.paused || view.quarters != 4 || view.rewinding) DrawLabel(view);
    if (view.inputsShown) DrawInputs(view);
}
