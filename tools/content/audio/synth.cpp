// Oscillators, envelopes, filters and the echo bus. Every sample is computed in float from the
// patch and the note alone, in a fixed order, so renders are repeatable bit for bit.
#include "synth.h"
#include "exact_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace audio {
namespace {

// Turns text patches into sound. ParsePatch fills a Patch key by key; RenderNote then builds a
// NoteVoice and, sample by sample, runs its oscillators, filters and envelope and adds the result
// to the caller's buffers. The voice keeps all running state, so its samples must be computed in
// rising order, with Control refreshing pitch and filter coefficients between them. Notes also
// feed separate echo buffers, which ApplyEcho later turns into repeats over the mix. SoftClip and
// Measure work on samples alone and share no state with the rest.
constexpr float Pi = 3.14159265358979f;
constexpr int ControlStep = 16; // pitch and filter sweeps are updated every 16 samples

// Band-limited step correction for square and saw edges.
float PolyBlep(float t, float dt) {
    // Just after the edge the correction rises from -1 to 0 over one step, and just before it from
    // 0 to 1. A square at phase 0 is thus 1 - 1 = 0, the middle of its jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

float Wrap01(float x) {
    return x - std::floor(x);
}

struct Biquad {
    // Coefficients and history are kept apart: Set replaces the first and leaves the second, so a
    // sweep can retune the filter in mid-note without restarting it.
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void Set(Resonator kind, float freq, float q) {
        // The upper limit is 19845 Hz, below half the sample rate, where the design formulas still
        // hold. The floor on q below keeps the division finite.
        freq = std::clamp(freq, 20.0f, SampleRate * 0.45f);
        float w0 = 2.0f * Pi * freq / SampleRate;
        float cw = exact::Cosf(w0);
        float alpha = exact::Sinf(w0) / (2.0f * std::max(q, 0.1f));
        float a0 = 1.0f + alpha;
        if (kind == Resonator::BandPass) {
            // Dividing by a0 here lets Run leave it out. The band pass has a gain of 1 at its
            // centre whatever q is.
            b0 = alpha / a0;
            b1 = 0.0f;
            b2 = -alpha / a0;
        } else {
            b0 = (1.0f - cw) * 0.5f / a0;
            b1 = (1.0f - cw) / a0;
            b2 = b0;
        }
        a1 = -2.0f * cw / a0;
        a2 = (1.0f - alpha) / a0;
    }
    float Run(float x) {
        float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values move first; the other order would copy the new sample into both slots.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Pitch offset in semitones at time t: straight lines between the points, held flat before the
// first and after the last. With points 12 at 0 s and 0 at 0.1 s, t = 0.05 gives 6.
float Contour(const Patch& p, float t) {
    if (p.pitchPoints == 0) return 0.0f;
    if (t <= p.pitchTime[0]) return p.pitchSemis[0];
    for (int k = 1; k < p.pitchPoints; ++k) {
        if (t < p.pitchTime[k]) {
            // The divisor is above 0 even when two points share a time, because t has already
            // reached point k - 1 and is still below point k.
            float u = (t - p.pitchTime[k - 1]) / (p.pitchTime[k] - p.pitchTime[k - 1]);
            return p.pitchSemis[k - 1] + (p.pitchSemis[k] - p.pitchSemis[k - 1]) * u;
        }
    }
    return p.pitchSemis[p.pitchPoints - 1];
}

// Both ends must be above 0 for the power to make sense. From 400 to 1600, halfway gives 400 *
// 4^0.5 = 800. A time of 0 means no glide, so the start value stays and the end is ignored.
float Sweep(float from, float to, float time, float t) {
    if (time <= 0.0f || t >= time) return time <= 0.0f ? from : to;
    // geometric glide: even in pitch
    return from * exact::Powf(to / from, t / time);
}

// One oscillator voice: phase, noise clock and shift register.
struct Osc {
    // Stays in [0, 1); Tick computes its output from the phase before moving it on.
    float phase = 0.0f;
    float held = 0.0f;
    // Must not be 0: the feedback bit would then be 0 for good and the register would never change
    // again.
    uint32_t lfsr = 0x7FFF;
    float Tick(Wave wave, float freq, float duty, Rng& rng) {
        float dt = freq / SampleRate;
        float v = 0.0f;
        switch (wave) {
        case Wave::Square: {
            // The wave jumps up at phase 0 and down at phase duty, so there are two corrections.
            // The second shifts the phase to put the falling edge at 0 and is subtracted because
            // that jump goes the other way.
            v = phase < duty ? 1.0f : -1.0f;
            v += PolyBlep(phase, dt);
            v -= PolyBlep(Wrap01(phase + 1.0f - duty), dt);
            break;
        }
        // No correction here: the triangle has corners but no jumps.
        case Wave::Triangle: v = 4.0f * std::fabs(phase - 0.5f) - 1.0f; break;
        case Wave::Saw:
        case Wave::Voice: v = 2.0f * phase - 1.0f - PolyBlep(phase, dt); break;
        case Wave::Sine: v = exact::Sinf(2.0f * Pi * phase); break;
        case Wave::Noise:
            // Sample and hold: a new random value is drawn only when the phase is about to wrap.
            // At a clock of 4410 Hz a value lasts about ten samples, and the output is 0 until the
            // first draw.
            if (phase + dt >= 1.0f || dt >= 1.0f) held = rng.Signed();
            v = held;
            break;
        case Wave::Metal:
            if (phase + dt >= 1.0f || dt >= 1.0f) {
                // Bits 0 and 6 feed back into bit 14 of a 15-bit register, stepped once per cycle
                // of the oscillator.
                uint32_t bit = (lfsr ^ (lfsr >> 6)) & 1u; // short mode: a metallic buzz
                lfsr = (lfsr >> 1) | (bit << 14);
            }
            v = (lfsr & 1u) ? 1.0f : -1.0f;
            break;
        }
        // With the step capped below 1, a single subtraction brings the phase back into range at
        // any frequency.
        phase += std::min(dt, 0.999f);
        if (phase >= 1.0f) phase -= 1.0f;
        return v;
    }
};

} // namespace

int NoteSamples(const Patch& p, int gate) {
    // The extra sample lets the fade land on zero. A gate of 1000 and a release of 0.1 s give 1000
    // + 4410 + 1 = 5411, and the last index, 5410, is exactly 4410 samples into the release.
    return gate + static_cast<int>(p.release * SampleRate) + 1;
}

namespace {

// One note being rendered: its oscillators, filters and envelope, advanced sample by sample.
struct NoteVoice {
    // Held by reference, so the patch and the note must outlive the voice.
    const Patch& p;
    const NoteOn& note;
    int chord = 1;
    bool arp = false;
    int voices = 1;
    // One oscillator per chord note, a second set for the detuned copies, and a single sub that
    // follows the first voice.
    Osc osc[4], osc2[4], sub;
    Osc noiseOsc;
    Rng rng;
    Biquad res, form[3];
    // Filter memory: the low pass keeps its last output, the high pass its last input and output.
    float lpY = 0.0f, hpX = 0.0f, hpY = 0.0f;
    float lpA = 1.0f, hpA = 0.0f;
    float ratio = 1.0f, ratio2 = 1.0f;
    // The mono setting: everything goes left at full level. The constructor replaces it only for a
    // stereo mix.
    float gainL = 1.0f, gainR = 0.0f;
    float chordGain = 1.0f, amp = 1.0f, attack = 0.0f, decay = 0.0f, release = 0.0f;
    // Gain stores the level here on each gated sample, so the release starts from wherever the
    // envelope had got to.
    float releaseFrom = 0.0f, level = 0.0f;
    int arpIndex = 0;

    // The generator is seeded from the patch seed and the note's start, so notes at different
    // times get different noise, yet a repeated render gets the same.
    NoteVoice(const Patch& patch, const NoteOn& on, bool stereo)
        : p(patch),
          note(on), rng{patch.seed * 2654435761u + static_cast<uint32_t>(on.start) * 40503u + 7u} {
        // Four is the size of note.freq and of the oscillator arrays.
        chord = std::clamp(note.chord, 1, 4);
        arp = p.arpRate > 0.0f && chord > 1;
        // An arpeggio uses one oscillator and changes its frequency, so the phase runs on from
        // note to note.
        voices = arp ? 1 : chord;
        // xorshift turns a state of 0 into 0 again, which would make the noise a constant.
        if (rng.state == 0) rng.state = 1;
        if (p.hp > 0.0f) hpA = 1.0f / (1.0f + 2.0f * Pi * p.hp / SampleRate);
        ratio2 = exact::Exp2f(p.detune / 1200.0f);
        if (stereo) {
            // Equal-power pan: -1..1 becomes an angle of 0 to a quarter turn. The factor of root 2
            // gives the centre a gain of 1 on both sides, as in mono; hard left gives 1.414 and 0.
            float angle = (std::clamp(p.pan, -1.0f, 1.0f) + 1.0f) * Pi * 0.25f;
            gainL = exact::Cosf(angle) * 1.41421356f;
            gainR = exact::Sinf(angle) * 1.41421356f;
        }
        // Four voices are scaled by 0.5, two by 0.707, so bigger chords do not grow in proportion
        // to their note count.
        chordGain = 1.0f / std::sqrt(static_cast<float>(voices));
        amp = p.volume * note.velocity;
        // At least 40 samples, just under a millisecond, so that a patch with attack 0 does not
        // start with a click. The release has the same floor.
        attack = std::max(p.attack * SampleRate, 40.0f);
        decay = std::max(p.decay * SampleRate, 1.0f);
        release = std::max(p.release * SampleRate, 40.0f);
    }

    // Pitch, filter sweeps, formants and the arpeggio: every ControlStep samples.
    void Control(float t) {
        // Contour, steps and vibrato add up in semitones and are turned into one frequency factor
        // at the end: +12 gives a ratio of 2.
        float semis = Contour(p, t);
        if (p.stepCount > 0 && p.stepTime > 0.0f) {
            int step = std::min(static_cast<int>(t / p.stepTime), p.stepCount - 1);
            semis += p.steps[step];
        }
        if (p.vibDepth > 0.0f && t > p.vibDelay) {
            // The vibrato grows over 0.15 s and its sine starts from 0 at the end of the delay, so
            // the pitch does not jump when it sets in.
            float fade = std::min((t - p.vibDelay) / 0.15f, 1.0f);
            semis += p.vibDepth * fade * exact::Sinf(2.0f * Pi * p.vibRate * (t - p.vibDelay));
        }
        ratio = exact::Exp2f(semis / 12.0f);
        if (p.lpStart > 0.0f) {
            // A missing end frequency falls back to the start, since a geometric glide cannot
            // reach 0.
            float f = Sweep(p.lpStart, p.lpEnd > 0.0f ? p.lpEnd : p.lpStart, p.lpTime, t);
            // Share of the distance to the input that the low pass covers per sample: about 0.13
            // at 1000 Hz.
            lpA = 1.0f - exact::Expf(-2.0f * Pi * std::min(f, 20000.0f) / SampleRate);
        }
        if (p.res != Resonator::None)
            res.Set(p.res, Sweep(p.resStart, p.resEnd, p.resTime, t), p.resQ);
        if (p.wave == Wave::Voice) {
            // Formants move in a straight line in Hz, unlike the geometric filter sweeps, and stay
            // at B afterwards.
            float u = std::min(t / std::max(p.formTime, 0.001f), 1.0f);
            for (int k = 0; k < p.formants; ++k)
                form[k].Set(Resonator::BandPass, p.formA[k] + (p.formB[k] - p.formA[k]) * u,
                            6.0f + 2.0f * static_cast<float>(k));
        }
        // At rate 10 with three notes, t = 0.35 gives 3 % 3 = 0: back at the first note.
        if (arp) arpIndex = static_cast<int>(t * p.arpRate) % chord;
    }

    // The oscillators of every voice of the chord, the noise and the formants.
    float Source(float t) {
        float duty = p.duty;
        if (p.pwmDepth > 0.0f)
            duty = std::clamp(duty + p.pwmDepth * exact::Sinf(2.0f * Pi * p.pwmRate * t), 0.05f,
                              0.95f);
        float s = 0.0f;
        for (int v = 0; v < voices; ++v) {
            // A fixed frequency replaces the chord's notes, but the pitch factor from Control
            // still applies.
            float base = p.fixedFreq > 0.0f ? p.fixedFreq : note.freq[arp ? arpIndex : v];
            float f = base * ratio;
            // All oscillators draw from the same generator, so changing the order of these calls
            // changes the rendered noise.
            s += osc[v].Tick(p.wave, f, duty, rng);
            if (p.detune != 0.0f) s += 0.7f * osc2[v].Tick(p.wave, f * ratio2, duty, rng);
            if (v == 0 && p.sub > 0.0f) s += p.sub * sub.Tick(Wave::Sine, f * 0.5f, 0.5f, rng);
        }
        // Applied before the noise is added, so the noise level does not depend on the size of the
        // chord.
        s *= chordGain;
        if (p.noise > 0.0f) {
            float clock = p.noiseRate > 0.0f ? p.noiseRate : static_cast<float>(SampleRate);
            s += p.noise * noiseOsc.Tick(Wave::Noise, clock, 0.5f, rng);
        }
        if (p.wave == Wave::Voice) {
            // The formants run side by side on the same input, noise included, and are summed with
            // falling weights. With no formants set the sum stays 0 and the voice wave is silent.
            const float formGain[3] = {1.0f, 0.7f, 0.35f};
            float f = 0.0f;
            for (int k = 0; k < p.formants; ++k) f += formGain[k] * form[k].Run(s);
            s = f * 2.5f;
        }
        return s;
    }

    float Filter(float s) {
        if (p.hp > 0.0f) {
            // Follows changes of the input and lets a constant level die away, which removes DC.
            float y = hpA * (hpY + s - hpX);
            hpX = s;
            hpY = y;
            s = y;
        }
        if (p.lpStart > 0.0f) {
            lpY += lpA * (s - lpY);
            s = lpY;
        }
        if (p.res != Resonator::None) s = res.Run(s);
        return s;
    }

    // Attack, decay and sustain while the gate is held, then the release; with the tremolo.
    float Gain(int i, float t) {
        // Linear attack, then squared curves for decay and release, steep at first and flat
        // towards the end. With sustain 0.5, halfway through the decay gives 0.5 + 0.5 * 0.25 =
        // 0.625.
        if (i < note.gate) {
            float fi = static_cast<float>(i);
            if (fi < attack) {
                level = fi / attack;
            } else if (fi < attack + decay) {
                float u = 1.0f - (fi - attack) / decay;
                level = p.sustain + (1.0f - p.sustain) * u * u;
            } else {
                level = p.sustain;
            }
            releaseFrom = level;
        } else {
            // If the gate closes during the attack, say after 50 of 100 samples, the fade starts
            // from 0.49 and not from full level.
            float u = 1.0f - std::min(static_cast<float>(i - note.gate) / release, 1.0f);
            level = releaseFrom * u * u;
        }
        float g = level * amp;
        // The tremolo only ever lowers the gain, moving it between 1 - depth and 1.
        if (p.tremDepth > 0.0f)
            g *= 1.0f - p.tremDepth * (0.5f + 0.5f * exact::Sinf(2.0f * Pi * p.tremRate * t));
        return g;
    }

    void Add(const Mix& mix, int at, float s) const {
        // Adds to what is there, so notes can overlap in any number; the caller clears the
        // buffers. The echo send is taken after the pan.
        mix.left[at] += s * gainL;
        if (mix.right != nullptr) mix.right[at] += s * gainR;
        if (p.echo > 0.0f && mix.echoLeft != nullptr) {
            mix.echoLeft[at] += s * gainL * p.echo;
            if (mix.echoRight != nullptr) mix.echoRight[at] += s * gainR * p.echo;
        }
    }
};

} // namespace

// Returns the full length even if the end of the buffer cuts the note short.
int RenderNote(const Patch& p, const NoteOn& note, const Mix& mix) {
    const int total = NoteSamples(p, note.gate);
    NoteVoice voice(p, note, mix.right != nullptr);
    for (int i = 0; i < total; ++i) {
        int at = note.start + i;
        if (mix.wrap) {
            // The remainder of a negative number is negative in C++, hence the second step: -5 in
            // a buffer of 100 becomes 95. A wrapping mix needs a length above 0.
            at = ((at % mix.length) + mix.length) % mix.length;
        } else if (at >= mix.length) {
            // Positions only grow, so nothing later would fit either.
            break;
        } else if (at < 0) {
            continue;
        }
        // Computed from the index and not summed up, so rounding errors do not pile up over a long
        // note.
        const float t = static_cast<float>(i) / SampleRate;
        // Index 0 is a multiple too, so a note rendered from its start has its pitch and filters
        // set before the first Source.
        if (i % ControlStep == 0) voice.Control(t);
        float s = voice.Filter(voice.Source(t));
        s *= voice.Gain(i, t);
        voice.Add(mix, at, s);
    }
    return total;
}

void ApplyEcho(const float* sendL, const float* sendR, float* left, float* right, int length,
               int delay, float feedback, float wet, float damp, bool loop) {
    if (delay <= 0 || length <= 0) return;
    // Two ring buffers of exactly delay samples: the slot at pos holds what was written delay
    // samples ago, so it must be read before it is overwritten.
    std::vector<float> lineL(static_cast<size_t>(delay), 0.0f);
    std::vector<float> lineR(static_cast<size_t>(delay), 0.0f);
    float a = 1.0f - exact::Expf(-2.0f * Pi * damp / SampleRate);
    float dampL = 0.0f, dampR = 0.0f;
    int pos = 0;
    // The first of the two loop passes only fills the delay lines and damping filters; only pass 1
    // writes to the output.
    for (int pass = loop ? 0 : 1; pass < 2; ++pass) {
        for (int i = 0; i < length; ++i) {
            float inL = sendL[i];
            float inR = sendR != nullptr ? sendR[i] : inL;
            float yl = lineL[static_cast<size_t>(pos)];
            float yr = lineR[static_cast<size_t>(pos)];
            dampL += a * (yl - dampL);
            dampR += a * (yr - dampR);
            // ping-pong: the dry send enters on the left, each repeat crosses over
            lineL[static_cast<size_t>(pos)] = 0.5f * (inL + inR) + feedback * dampR;
            // An impulse with a delay of 100 is heard on the left at 100, on the right at 200
            // times the feedback, then on the left again. The damping sits inside this loop, so
            // each repeat is duller than the last.
            lineR[static_cast<size_t>(pos)] = feedback * dampL;
            if (pass == 1) {
                if (right != nullptr) {
                    left[i] += wet * dampL;
                    right[i] += wet * dampR;
                } else {
                    left[i] += wet * 0.5f * (dampL + dampR);
                }
            }
            // The position is not reset between passes, so the lines run on unbroken from the
            // buffer's end to its start.
            if (++pos == delay) pos = 0;
        }
    }
}

// Leaves levels up to 0.6 untouched and bends the rest with a tanh that has slope 1 at the knee,
// so there is no corner. An input of 1 gives about 0.905, and no output goes beyond 0.99 either
// way.
float SoftClip(float x) {
    const float knee = 0.6f;
    float m = std::fabs(x);
    if (m <= knee) return x;
    float y = knee + (1.0f - knee) * exact::Tanhf((m - knee) / (1.0f - knee));
    y = std::min(y, 0.99f);
    return x < 0.0f ? -y : y;
}

// Reads n values, stride apart, so one channel of interleaved stereo is measured with stride 2.
// Sums are kept in double so long tracks do not lose small samples; with n = 0 all levels stay 0.
Levels Measure(const float* x, int n, int stride) {
    Levels l;
    double sum = 0.0, sq = 0.0;
    for (int i = 0; i < n; ++i) {
        float v = x[static_cast<size_t>(i) * static_cast<size_t>(stride)];
        l.peak = std::max(l.peak, std::fabs(v));
        sum += v;
        sq += static_cast<double>(v) * v;
    }
    if (n > 0) {
        l.dc = static_cast<float>(sum / n);
        l.rms = static_cast<float>(std::sqrt(sq / n));
    }
    return l;
}

namespace {

bool ReadFloats(const std::string& text, std::vector<float>* out) {
    out->clear();
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        char* end = nullptr;
        float v = std::strtof(item.c_str(), &end);
        // The whole item must be a number: "12x" and the gap in "1,,2" are refused, as are
        // infinity and NaN. The size limit also keeps later conversions to int within range. After
        // a refusal, out may hold the items before it.
        if (item.empty() || end == item.c_str() || *end != '\0' || !std::isfinite(v) ||
            std::fabs(v) > 1e6f)
            return false;
        out->push_back(v);
    }
    return !out->empty();
}

bool WaveByName(const std::string& name, Wave* w) {
    // The order must match the Wave enum, because the index is cast straight to it.
    static const char* const names[] = {"square", "triangle", "saw",  "sine",
                                        "noise",  "metal",    "voice"};
    for (int i = 0; i < 7; ++i) {
        if (name == names[i]) {
            *w = static_cast<Wave>(i);
            return true;
        }
    }
    return false;
}

} // namespace

namespace {

using Values = std::vector<float>;
// A key's values into the patch: "" when taken, else why not.
using PatchKey = std::string (*)(const std::string& key, const Values& v, Patch* p);

// For optional values at the end of a list.
float ValueAt(const Values& v, size_t i, float fallback) {
    return i < v.size() ? v[i] : fallback;
}

std::string Needs(const std::string& key, const Values& v, size_t n) {
    return v.size() >= n ? "" : "'" + key + "' needs " + std::to_string(n) + " values";
}

std::string Pwm(const std::string& key, const Values& v, Patch* p) {
    if (v.size() < 2) return Needs(key, v, 2);
    p->pwmDepth = v[0];
    p->pwmRate = v[1];
    return "";
}

std::string Noise(const std::string&, const Values& v, Patch* p) {
    p->noise = v[0];
    // Without a rate this is 0, which Source takes as one new value per sample.
    p->noiseRate = ValueAt(v, 1, 0.0f);
    return "";
}

std::string Envelope(const std::string& key, const Values& v, Patch* p) {
    if (v.size() < 4) return Needs(key, v, 4);
    p->attack = v[0];
    p->decay = v[1];
    p->sustain = v[2];
    p->release = v[3];
    return "";
}

// freq=f0[,t1,f1,...]: a fixed pitch, optionally gliding through breakpoints
std::string Freq(const std::string&, const Values& v, Patch* p) {
    // The count must be odd, and 15 values make the start plus seven pairs: the eight points the
    // patch has room for.
    if (v.size() % 2 == 0 || v.size() > 15 || v[0] <= 0.0f)
        return "freq needs f0 then time,freq pairs";
    p->fixedFreq = v[0];
    p->pitchPoints = static_cast<int>(v.size() / 2 + 1);
    p->pitchTime[0] = 0.0f;
    p->pitchSemis[0] = 0.0f;
    for (size_t k = 1; k < v.size(); k += 2) {
        if (v[k + 1] <= 0.0f) return "freq breakpoints must be positive";
        p->pitchTime[k / 2 + 1] = v[k];
        // Breakpoints are stored relative to f0: 880 after 440 becomes +12 semitones, which
        // Control turns back into a factor of 2.
        p->pitchSemis[k / 2 + 1] = 12.0f * exact::Log2f(v[k + 1] / v[0]);
    }
    return "";
}

std::string Bend(const std::string& key, const Values& v, Patch* p) {
    if (v.size() < 2) return Needs(key, v, 2);
    // Starts v[0] semitones off and returns to the note's own pitch after v[1] seconds. It uses
    // the same points as freq, so whichever key comes later sets the contour.
    p->pitchPoints = 2;
    p->pitchTime[0] = 0.0f;
    p->pitchSemis[0] = v[0];
    p->pitchTime[1] = v[1];
    p->pitchSemis[1] = 0.0f;
    return "";
}

std::string Steps(const std::string&, const Values& v, Patch* p) {
    // One time and up to eight steps, the size of the steps array.
    if (v.size() < 2 || v.size() > 9) return "steps=time,s0[,s1...] (at most 8 steps)";
    p->stepTime = v[0];
    p->stepCount = static_cast<int>(v.size() - 1);
    for (size_t k = 1; k < v.size(); ++k) p->steps[k - 1] = v[k];
    return "";
}

std::string Vibrato(const std::string& key, const Values& v, Patch* p) {
    if (v.size() < 2) return Needs(key, v, 2);
    p->vibDepth = v[0];
    p->vibRate = v[1];
    p->vibDelay = ValueAt(v, 2, 0.0f);
    return "";
}

std::string Tremolo(const std::string& key, const Values& v, Patch* p) {
    if (v.size() < 2) return Needs(key, v, 2);
    p->tremDepth = v[0];
    p->tremRate = v[1];
    return "";
}

std::string LowPass(const std::string&, const Values& v, Patch* p) {
    p->lpStart = v[0];
    // An end without a time has no effect, as Sweep stays at the start when the time is 0.
    p->lpEnd = ValueAt(v, 1, v[0]);
    p->lpTime = ValueAt(v, 2, 0.0f);
    return "";
}

std::string Resonance(const std::string& key, const Values& v, Patch* p) {
    if (v.size() < 4) return Needs(key, v, 4);
    // The glide between them is geometric: a zero or negative end has no way there.
    if (!(v[0] > 0.0f) || !(v[1] > 0.0f)) return "'" + key + "' frequencies must be above 0";
    // Both "bp" and "lp2" end up here, and a patch has one such filter, so the later key wins.
    p->res = key == "bp" ? Resonator::BandPass : Resonator::LowPass;
    p->resStart = v[0];
    p->resEnd = v[1];
    p->resTime = v[2];
    p->resQ = v[3];
    return "";
}

std::string Formant(const std::string&, const Values& v, Patch* p) {
    if (v.size() != 7) return "formant=a1,a2,a3,b1,b2,b3,time";
    p->formants = 3;
    for (size_t k = 0; k < 3; ++k) {
        p->formA[k] = v[k];
        p->formB[k] = v[k + 3];
    }
    p->formTime = v[6];
    return "";
}

std::string Repeat(const std::string& key, const Values& v, Patch* p) {
    if (v.size() < 2) return Needs(key, v, 2);
    // Drops any fraction and keeps the count in 1..64.
    p->repeat = std::clamp(static_cast<int>(v[0]), 1, 64);
    p->repeatEvery = v[1];
    p->repeatSemis = ValueAt(v, 2, 0.0f);
    p->repeatGain = ValueAt(v, 3, 1.0f);
    return "";
}

std::string Seed(const std::string&, const Values& v, Patch* p) {
    p->seed = static_cast<uint32_t>(v[0]);
    return "";
}

// Keys of one value that set one field.
struct PlainKey {
    const char* name;
    float Patch::*field;
};
// The size must equal the number of rows: a spare row would have a null name, which TakeKey cannot
// compare. Fields listed here must be floats.
constexpr std::array<PlainKey, 10> plainKeys = {{
    {"duty", &Patch::duty},
    {"detune", &Patch::detune},
    {"sub", &Patch::sub},
    {"vol", &Patch::volume},
    {"pan", &Patch::pan},
    {"hp", &Patch::hp},
    {"echo", &Patch::echo},
    {"arp", &Patch::arpRate},
    {"len", &Patch::length},
    {"at", &Patch::start},
}};

struct NamedKey {
    const char* name;
    PatchKey take;
};
// Keys that need several values, a check or a conversion; the same rule on the size applies.
constexpr std::array<NamedKey, 14> patchKeys = {{
    {"pwm", Pwm},
    {"noise", Noise},
    {"env", Envelope},
    {"freq", Freq},
    {"bend", Bend},
    {"steps", Steps},
    {"vib", Vibrato},
    {"trem", Tremolo},
    {"lp", LowPass},
    {"bp", Resonance},
    {"lp2", Resonance},
    {"formant", Formant},
    {"repeat", Repeat},
    {"seed", Seed},
}};

// Needs at least one value in v. Plain keys use the first and ignore the rest.
std::string TakeKey(const std::string& key, const Values& v, Patch* p) {
    for (const PlainKey& k : plainKeys)
        if (key == k.name) {
            p->*k.field = v[0];
            return "";
        }
    for (const NamedKey& k : patchKeys)
        if (key == k.name) return k.take(key, v, p);
    return "unknown key '" + key + "'";
}

} // namespace

// Does not reset the patch: keys are laid over what it already holds, a later key overrides an
// earlier one, and after a failure the keys already read remain set.
bool ParsePatch(const std::string& text, Patch* p, std::string* error) {
    std::stringstream ss(text);
    std::string word;
    Values v;
    // Words are split at white space, so a value list must have none: "env=0.1, 0.2" fails at
    // "0.2", which has no '='.
    while (ss >> word) {
        size_t eq = word.find('=');
        if (eq == std::string::npos) {
            *error = "expected key=value, got '" + word + "'";
            return false;
        }
        std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        // Handled before the number lists because its value is a name.
        if (key == "wave") {
            if (WaveByName(value, &p->wave)) continue;
            *error = "unknown wave '" + value + "'";
            return false;
        }
        // Every value list has at least one number, so a key may read v[0].
        if (!ReadFloats(value, &v)) {
            *error = "bad number in '" + word + "'";
            return false;
        }
        *error = TakeKey(key, v, p);
        if (!error->empty()) return false;
    }
    return true;
}

} // namespace audio
