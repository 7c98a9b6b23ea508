// Sound effects: layers of patches summed into one short mono sound, with an optional echo,
// brought to the file's loudness (or, without one, to its peak) and soft clipped.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "encode.h"
#include "loudness.h"
#include "source.h"
#include "synth.h"

namespace audio {

// Builds one effect in a single run: the directives become layers and level settings, the layers'
// repeats are rendered into one mono buffer and an echo send, and the result is levelled, trimmed
// and written as WAV. The echo and the high pass come before the level is measured, so the gain
// fits the finished wave. Trimming comes after the gain because its threshold is in steps of the
// 16-bit output. The summary carries the error message when the build fails and the measured
// levels when it succeeds.
bool BuildEffect(const std::string& source, const std::string& target, std::string* summary) {
    std::vector<Directive> lines;
    if (!ReadDirectives(source, &lines, summary)) return false;
    // A peak of zero means that none was given, as the directive accepts only positive values.
    float peak = 0.0f, loud = 0.0f;
    bool hasLoud = false;
    float echoTime = 0.0f, echoFeedback = 0.0f, echoWet = 0.0f, echoDamp = 6000.0f;
    std::vector<Patch> layers;
    for (const Directive& d : lines) {
        std::string where = source + ":" + std::to_string(d.line) + ": ";
        if (d.keyword == "layer") {
            Patch p;
            // Set before ParsePatch so that the layer's own text has the last word.
            p.sustain = 0.0f; // effects fade by default
            std::string error;
            if (!ParsePatch(d.rest, &p, &error)) {
                *summary = where + error;
                return false;
            }
            if (p.start < 0.0f || p.length <= 0.0f || p.repeatEvery < 0.0f) {
                *summary = where + "at= must not be negative, len= must be positive";
                return false;
            }
            if (p.fixedFreq <= 0.0f) {
                *summary = where + "a layer needs freq=";
                return false;
            }
            layers.push_back(p);
        } else if (d.keyword == "peak") {
            // Text that is no number reads as 0 and fails the check. Writing the test as a negated
            // range refuses NaN too.
            peak = std::strtof(d.rest.c_str(), nullptr);
            // above 1 the soft clip saturates the loudest moments: thicker hits and blasts
            if (!(peak > 0.0f && peak <= 1.5f)) {
                *summary = where + "peak must be in (0, 1.5]";
                return false;
            }
        } else if (d.keyword == "loud") {
            char* end = nullptr;
            // An end that has not moved means that no number was found.
            loud = std::strtof(d.rest.c_str(), &end);
            if (end == d.rest.c_str() || !(loud < 0.0f && loud > -60.0f)) {
                *summary = where + "loud must be in (-60, 0) dB";
                return false;
            }
            hasLoud = true;
        } else if (d.keyword == "echo") {
            // The damp value is optional. Feedback must stay below 1 for the echo to fade, and the
            // length estimate below relies on it.
            if (std::sscanf(d.rest.c_str(), "%f %f %f %f", &echoTime, &echoFeedback, &echoWet,
                            &echoDamp) < 3 ||
                echoTime <= 0.0f || echoFeedback < 0.0f || echoFeedback >= 1.0f) {
                *summary = where + "echo delay feedback wet [damp]";
                return false;
            }
        } else {
            *summary = where + "unknown keyword '" + d.keyword + "'";
            return false;
        }
    }
    if (layers.empty()) {
        *summary = source + ": no layer";
        return false;
    }
    // Length: every layer's last repeat with its release, plus the echo's fade.
    float seconds = 0.0f;
    // A layer at 0.1 s with three repeats every 0.2 s, length 0.3 and release 0.1 ends at 0.1 +
    // 0.4 + 0.3 + 0.1 = 0.9 s.
    for (const Patch& p : layers)
        seconds =
            std::max(seconds, p.start + (p.repeat - 1) * p.repeatEvery + p.length + p.release);
    if (echoTime > 0.0f) {
        // Repeats until the echo has fallen to one hundredth: feedback 0.5 takes about 6.6, so a
        // 0.1 s delay adds some 0.76 s. At most 1.5 s is added.
        float repeats = echoFeedback > 0.01f ? std::log(0.01f) / std::log(echoFeedback) : 1.0f;
        seconds += std::min(echoTime * (repeats + 1.0f), 1.5f);
    }
    // Negated so that a NaN length is refused as well, before it is turned into a buffer size.
    if (!(seconds <= 10.0f)) {
        *summary = source + ": longer than ten seconds";
        return false;
    }
    const int length = static_cast<int>(seconds * SampleRate) + 1;
    std::vector<float> mono(static_cast<size_t>(length), 0.0f);
    std::vector<float> send(static_cast<size_t>(length), 0.0f);
    Mix mix;
    mix.left = mono.data();
    mix.echoLeft = send.data();
    mix.length = length;
    for (const Patch& layer : layers) {
        // Starts afresh for each layer and shrinks or grows with every repeat: a repeatGain of 0.5
        // gives 1, 0.5, 0.25.
        float gain = 1.0f;
        for (int r = 0; r < layer.repeat; ++r) {
            // Each repeat works on a fresh copy, so its pitch is figured from the layer's own: 12
            // semitones a repeat gives 1, 2, then 4 times the frequency.
            Patch p = layer;
            p.fixedFreq = layer.fixedFreq * std::exp2(layer.repeatSemis * r / 12.0f);
            // Once the file has an echo, a layer whose send is zero is sent in full.
            if (echoTime > 0.0f && p.echo == 0.0f) p.echo = 1.0f;
            NoteOn n;
            n.start = static_cast<int>((layer.start + r * layer.repeatEvery) * SampleRate);
            n.gate = std::max(static_cast<int>(layer.length * SampleRate), 1);
            n.velocity = gain;
            RenderNote(p, n, mix);
            gain *= layer.repeatGain;
        }
    }
    if (echoTime > 0.0f)
        ApplyEcho(send.data(), nullptr, mono.data(), nullptr, length,
                  static_cast<int>(echoTime * SampleRate), echoFeedback, echoWet, echoDamp, false);
    // A gentle high pass keeps the wave centred on zero.
    float hpX = 0.0f, hpY = 0.0f;
    // One-pole coefficient for a 20 Hz corner.
    const float hpA = 1.0f / (1.0f + 2.0f * 3.14159265f * 20.0f / SampleRate);
    for (float& v : mono) {
        float y = hpA * (hpY + v - hpX);
        hpX = v;
        hpY = y;
        v = y;
    }
    Levels raw = Measure(mono.data(), length, 1);
    // Also protects the division by the raw peak below.
    if (raw.peak < 1e-6f) {
        *summary = source + ": renders silence";
        return false;
    }
    // A loudness names the level; the peak is then the ceiling it must stay under.
    float gain = (peak > 0.0f ? peak : 0.85f) / raw.peak;
    if (hasLoud) {
        const float ceiling = peak > 0.0f ? peak : 0.9f;
        const double rawLoud = ShortLoudness(mono.data(), length, SampleRate);
        // The gap in dB becomes a factor: from -20 to -14 is 6 dB, a gain of about 2.
        gain = static_cast<float>(std::pow(10.0, (loud - rawLoud) / 20.0));
        // Stops the build rather than quietly lowering the gain. The message gives the loudness at
        // which the raw peak would just touch the ceiling.
        if (gain * raw.peak > ceiling) {
            char text[160];
            std::snprintf(text, sizeof text,
                          ": reaches only %.1f dB under its peak ceiling %.2f; lower loud or "
                          "raise peak",
                          rawLoud + 20.0 * std::log10(ceiling / raw.peak), ceiling);
            *summary = source + text;
            return false;
        }
    }
    for (float& v : mono) v = SoftClip(v * gain);
    // Drop the silent tail and close with a 3 ms fade so the end never clicks.
    int end = length;
    while (end > 1 && std::fabs(mono[static_cast<size_t>(end - 1)]) < 2.0f / 32768.0f) --end;
    mono.resize(static_cast<size_t>(end));
    // A sound shorter than 3 ms is faded over its whole length. The very last sample is multiplied
    // by zero.
    const int fade = std::min(end, SampleRate * 3 / 1000);
    for (int i = 0; i < fade; ++i)
        mono[static_cast<size_t>(end - 1 - i)] *= static_cast<float>(i) / fade;
    if (!WriteWav(target, ToPcm16(mono), 1, SampleRate)) {
        *summary = "cannot write " + target;
        return false;
    }
    // Measured again after clipping, trimming and fading, so the summary can differ slightly from
    // the loudness asked for.
    Levels l = Measure(mono.data(), end, 1);
    char text[160];
    std::snprintf(text, sizeof text,
                  "%5.2f s  loud %6.1f dB  peak %6.1f dB  rms %6.1f dB  dc %+.4f",
                  static_cast<float>(end) / SampleRate, ShortLoudness(mono.data(), end, SampleRate),
                  20.0f * std::log10(l.peak), 20.0f * std::log10(std::max(l.rms, 1e-9f)), l.dc);
    *summary = text;
    return true;
}

} // namespace audio
