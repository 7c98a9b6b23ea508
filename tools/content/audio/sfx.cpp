// Sound effects: layers of patches summed into one short mono sound, with an optional echo,
// brought to the file's loudness (or, without one, to its peak) and soft clipped.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "encode.h"
#include "exact_math.h"
#include "loudness.h"
#include "source.h"
#include "synth.h"

namespace audio {

namespace {

// What an effect's source says: its layers and how the whole is levelled and echoed.
struct EffectSource {
    std::vector<Patch> layers;
    // 0 means that no peak line was given, as TakeEffectLine refuses 0 itself; Level then picks a
    // default.
    float peak = 0.0f, loud = 0.0f;
    bool hasLoud = false;
    // An echoTime of 0 means no echo: no extra length, no send and no call to ApplyEcho.
    float echoTime = 0.0f, echoFeedback = 0.0f, echoWet = 0.0f, echoDamp = 6000.0f;
};

// A layer line: a patch that starts, lasts and sounds.
std::string TakeLayer(const std::string& rest, EffectSource* fx) {
    Patch p;
    // Set before ParsePatch runs, so that a sustain given on the line can still override it.
    p.sustain = 0.0f; // effects fade by default
    std::string error;
    if (!ParsePatch(rest, &p, &error)) return error;
    if (p.start < 0.0f || p.length <= 0.0f || p.repeatEvery < 0.0f)
        return "at= must not be negative, len= must be positive";
    if (p.fixedFreq <= 0.0f) return "a layer needs freq=";
    fx->layers.push_back(p);
    return "";
}

// One directive of an effect; "" when taken, else why not.
std::string TakeEffectLine(const Directive& d, EffectSource* fx) {
    if (d.keyword == "layer") return TakeLayer(d.rest, fx);
    if (d.keyword == "peak") {
        // The test below is written as "not inside the range" so that a NaN, which fails every
        // comparison, is refused as well.
        fx->peak = std::strtof(d.rest.c_str(), nullptr);
        // above 1 the soft clip saturates the loudest moments: thicker hits and blasts
        if (!(fx->peak > 0.0f && fx->peak <= 1.5f)) return "peak must be in (0, 1.5]";
        return "";
    }
    if (d.keyword == "loud") {
        char* end = nullptr;
        fx->loud = std::strtof(d.rest.c_str(), &end);
        // end still at the start means that no number was read.
        if (end == d.rest.c_str() || !(fx->loud < 0.0f && fx->loud > -60.0f))
            return "loud must be in (-60, 0) dB";
        fx->hasLoud = true;
        return "";
    }
    if (d.keyword == "echo") {
        // A feedback of 1 would never fade, and EffectSeconds would divide by its logarithm, 0.
        // Without a fourth value echoDamp stays at 6000.
        if (std::sscanf(d.rest.c_str(), "%f %f %f %f", &fx->echoTime, &fx->echoFeedback,
                        &fx->echoWet, &fx->echoDamp) < 3 ||
            fx->echoTime <= 0.0f || fx->echoFeedback < 0.0f || fx->echoFeedback >= 1.0f)
            return "echo delay feedback wet [damp]";
        return "";
    }
    return "unknown keyword '" + d.keyword + "'";
}

bool ReadEffect(const std::string& source, const std::vector<Directive>& lines, EffectSource* fx,
                std::string* summary) {
    for (const Directive& d : lines) {
        std::string why = TakeEffectLine(d, fx);
        if (!why.empty()) {
            *summary = source + ":" + std::to_string(d.line) + ": " + why;
            return false;
        }
    }
    if (fx->layers.empty()) {
        *summary = source + ": no layer";
        return false;
    }
    return true;
}

// Every layer's last repeat with its release, plus the echo's fade.
float EffectSeconds(const EffectSource& fx) {
    float seconds = 0.0f;
    for (const Patch& p : fx.layers)
        seconds = std::max(seconds, p.start + static_cast<float>(p.repeat - 1) * p.repeatEvery +
                                        p.length + p.release);
    if (fx.echoTime > 0.0f) {
        // The number of echoes until they fall to 1%: feedback 0.5 gives about 6.6, so a delay of
        // 0.1 s adds about 0.76 s. The addition is capped at 1.5 s, and very small feedback skips
        // the logarithm, which has no value at 0.
        float repeats =
            fx.echoFeedback > 0.01f ? exact::Logf(0.01f) / exact::Logf(fx.echoFeedback) : 1.0f;
        seconds += std::min(fx.echoTime * (repeats + 1.0f), 1.5f);
    }
    return seconds;
}

void RenderLayers(const EffectSource& fx, std::vector<float>& mono, std::vector<float>& send) {
    Mix mix;
    mix.left = mono.data();
    mix.echoLeft = send.data();
    mix.length = static_cast<int>(mono.size());
    for (const Patch& layer : fx.layers) {
        // Carried from one repeat to the next: with repeatGain 0.5 the velocities are 1, 0.5,
        // 0.25. It starts anew for each layer.
        float gain = 1.0f;
        for (int r = 0; r < layer.repeat; ++r) {
            // A copy, so that each repeat's pitch is worked out from the layer's original:
            // repeatSemis 12 gives factors of 1, 2, 4.
            Patch p = layer;
            p.fixedFreq =
                layer.fixedFreq * exact::Exp2f(layer.repeatSemis * static_cast<float>(r) / 12.0f);
            // Once the effect has an echo, a layer whose echo is 0 is sent to it in full; any
            // other value is kept.
            if (fx.echoTime > 0.0f && p.echo == 0.0f) p.echo = 1.0f;
            NoteOn n;
            n.start = static_cast<int>((layer.start + static_cast<float>(r) * layer.repeatEvery) *
                                       SampleRate);
            // At least one sample, however short the layer.
            n.gate = std::max(static_cast<int>(layer.length * SampleRate), 1);
            n.velocity = gain;
            RenderNote(p, n, mix);
            gain *= layer.repeatGain;
        }
    }
    // Runs once, after every layer has been added to send, and mixes the echoes into the same mono
    // buffer.
    if (fx.echoTime > 0.0f)
        ApplyEcho(send.data(), nullptr, mono.data(), nullptr, mix.length,
                  static_cast<int>(fx.echoTime * SampleRate), fx.echoFeedback, fx.echoWet,
                  fx.echoDamp, false);
}

// A gentle high pass keeps the wave centred on zero.
void CentreOnZero(std::vector<float>& mono) {
    float hpX = 0.0f, hpY = 0.0f;
    // The coefficient of a one-pole high pass at 20 Hz. The raw input has to be saved in hpX
    // before v is overwritten.
    const float hpA = 1.0f / (1.0f + 2.0f * 3.14159265f * 20.0f / SampleRate);
    for (float& v : mono) {
        float y = hpA * (hpY + v - hpX);
        hpX = v;
        hpY = y;
        v = y;
    }
}

// Brought to the source's loudness (or, without one, to its peak) and soft clipped.
bool Level(const std::string& source, const EffectSource& fx, std::vector<float>& mono,
           std::string* summary) {
    const int length = static_cast<int>(mono.size());
    Levels raw = Measure(mono.data(), length, 1);
    // Both ways of finding the gain divide by or measure this signal, so silence has to be refused
    // first.
    if (raw.peak < 1e-6f) {
        *summary = source + ": renders silence";
        return false;
    }
    // A loudness names the level; the peak is then the ceiling it must stay under.
    float gain = (fx.peak > 0.0f ? fx.peak : 0.85f) / raw.peak;
    if (fx.hasLoud) {
        const float ceiling = fx.peak > 0.0f ? fx.peak : 0.9f;
        // Raw loudness -26 dB with loud -20 needs 6 dB, a gain of about 2. A raw peak of 0.5 would
        // then reach about 1.0, above the default ceiling of 0.9, so the effect is refused and the
        // message names the -20.9 dB it could reach.
        const double rawLoud = ShortLoudness(mono.data(), length, SampleRate);
        gain = static_cast<float>(exact::Pow(10.0, (fx.loud - rawLoud) / 20.0));
        if (gain * raw.peak > ceiling) {
            char text[160];
            std::snprintf(text, sizeof text,
                          ": reaches only %.1f dB under its peak ceiling %.2f; lower loud or "
                          "raise peak",
                          rawLoud + 20.0 * exact::Log10(ceiling / raw.peak), ceiling);
            *summary = source + text;
            return false;
        }
    }
    // Applied in both cases, so a peak above 1 is rounded off here.
    for (float& v : mono) v = SoftClip(v * gain);
    return true;
}

// Drop the silent tail and close with a 3 ms fade so the end never clicks.
void TrimTail(std::vector<float>& mono) {
    // The threshold is two steps of a 16-bit sample. At least one sample is kept, so the result is
    // not empty.
    int end = static_cast<int>(mono.size());
    while (end > 1 && std::fabs(mono[static_cast<size_t>(end - 1)]) < 2.0f / 32768.0f) --end;
    mono.resize(static_cast<size_t>(end));
    // Taken after the cut, so the fade lies on the real end; i = 0 is the last sample and becomes
    // 0. A sound shorter than 3 ms is faded over its whole length.
    const int fade = std::min(end, SampleRate * 3 / 1000);
    for (int i = 0; i < fade; ++i)
        mono[static_cast<size_t>(end - 1 - i)] *= static_cast<float>(i) / static_cast<float>(fade);
}

bool Render(const std::string& source, const std::vector<Directive>& lines,
            std::vector<float>* mono, std::string* summary) {
    EffectSource fx;
    if (!ReadEffect(source, lines, &fx, summary)) return false;
    const float seconds = EffectSeconds(fx);
    // Written with a negation so that a NaN length is refused too, before it is turned into a
    // buffer size.
    if (!(seconds <= 10.0f)) {
        *summary = source + ": longer than ten seconds";
        return false;
    }
    // The extra sample makes up for the cast rounding down.
    const int length = static_cast<int>(seconds * SampleRate) + 1;
    mono->assign(static_cast<size_t>(length), 0.0f);
    std::vector<float> send(static_cast<size_t>(length), 0.0f);
    RenderLayers(fx, *mono, send);
    CentreOnZero(*mono);
    if (!Level(source, fx, *mono, summary)) return false;
    // Trimming must follow Level, because its threshold is meant for the final amplitude, not the
    // raw one.
    TrimTail(*mono);
    return true;
}

} // namespace

bool RenderEffect(const std::string& name, std::istream& in, std::vector<float>* samples,
                  std::string* summary) {
    std::vector<Directive> lines;
    return ParseDirectives(name, in, &lines, summary) && Render(name, lines, samples, summary);
}

bool BuildEffect(const std::string& source, const std::string& target, std::string* summary) {
    std::vector<Directive> lines;
    std::vector<float> mono;
    // The target is opened only once rendering has succeeded, so a faulty source leaves an
    // existing file as it was.
    if (!ReadDirectives(source, &lines, summary) || !Render(source, lines, &mono, summary))
        return false;
    if (!WriteWav(target, ToPcm16(mono), 1, SampleRate)) {
        *summary = "cannot write " + target;
        return false;
    }
    const int end = static_cast<int>(mono.size());
    // Measured on the trimmed and faded sound, so the figures describe what was written.
    Levels l = Measure(mono.data(), end, 1);
    char text[160];
    std::snprintf(
        text, sizeof text, "%5.2f s  loud %6.1f dB  peak %6.1f dB  rms %6.1f dB  dc %+.4f",
        static_cast<float>(end) / SampleRate, ShortLoudness(mono.data(), end, SampleRate),
        20.0f * exact::Log10f(l.peak), 20.0f * exact::Log10f(std::max(l.rms, 1e-9f)), l.dc);
    *summary = text;
    return true;
}

} // namespace audio
