// Sound effects: layers of patches summed into one short mono sound, with an optional echo,
// normalised to the file's peak and soft clipped.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "encode.h"
#include "source.h"
#include "synth.h"

namespace audio {

bool BuildEffect(const std::string& source, const std::string& target, std::string* summary) {
    std::vector<Directive> lines;
    if (!ReadDirectives(source, &lines, summary)) return false;
    float peak = 0.85f;
    float echoTime = 0.0f, echoFeedback = 0.0f, echoWet = 0.0f, echoDamp = 6000.0f;
    std::vector<Patch> layers;
    for (const Directive& d : lines) {
        std::string where = source + ":" + std::to_string(d.line) + ": ";
        if (d.keyword == "layer") {
            Patch p;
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
            peak = std::strtof(d.rest.c_str(), nullptr);
            if (peak <= 0.0f || peak > 1.0f) {
                *summary = where + "peak must be in (0, 1]";
                return false;
            }
        } else if (d.keyword == "echo") {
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
    for (const Patch& p : layers)
        seconds =
            std::max(seconds, p.start + (p.repeat - 1) * p.repeatEvery + p.length + p.release);
    if (echoTime > 0.0f) {
        float repeats = echoFeedback > 0.01f ? std::log(0.01f) / std::log(echoFeedback) : 1.0f;
        seconds += std::min(echoTime * (repeats + 1.0f), 1.5f);
    }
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
        float gain = 1.0f;
        for (int r = 0; r < layer.repeat; ++r) {
            Patch p = layer;
            p.fixedFreq = layer.fixedFreq * std::exp2(layer.repeatSemis * r / 12.0f);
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
    const float hpA = 1.0f / (1.0f + 2.0f * 3.14159265f * 20.0f / SampleRate);
    for (float& v : mono) {
        float y = hpA * (hpY + v - hpX);
        hpX = v;
        hpY = y;
        v = y;
    }
    Levels raw = Measure(mono.data(), length, 1);
    if (raw.peak < 1e-6f) {
        *summary = source + ": renders silence";
        return false;
    }
    const float gain = peak / raw.peak;
    for (float& v : mono) v = SoftClip(v * gain);
    // Drop the silent tail and close with a 3 ms fade so the end never clicks.
    int end = length;
    while (end > 1 && std::fabs(mono[static_cast<size_t>(end - 1)]) < 2.0f / 32768.0f) --end;
    mono.resize(static_cast<size_t>(end));
    const int fade = std::min(end, SampleRate * 3 / 1000);
    for (int i = 0; i < fade; ++i)
        mono[static_cast<size_t>(end - 1 - i)] *= static_cast<float>(i) / fade;
    if (!WriteWav(target, ToPcm16(mono), 1, SampleRate)) {
        *summary = "cannot write " + target;
        return false;
    }
    Levels l = Measure(mono.data(), end, 1);
    char text[160];
    std::snprintf(text, sizeof text, "%5.2f s  peak %6.1f dB  rms %6.1f dB  dc %+.4f",
                  static_cast<float>(end) / SampleRate, 20.0f * std::log10(l.peak),
                  20.0f * std::log10(std::max(l.rms, 1e-9f)), l.dc);
    *summary = text;
    return true;
}

} // namespace audio
