// The little synthesizer behind every sound effect and music track. Plain float maths and one
// seeded generator of its own, so the same sources always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

constexpr int SampleRate = 44100;

enum class Wave : uint8_t { Square, Triangle, Saw, Sine, Noise, Metal, Voice };
enum class Resonator : uint8_t { None, BandPass, LowPass };

// One sound source: a note of a music instrument or a layer of a sound effect.
struct Patch {
    Wave wave = Wave::Square;
    float duty = 0.5f;
    float pwmDepth = 0.0f, pwmRate = 0.0f; // duty wobble
    float detune = 0.0f;                   // cents; a second oscillator for width
    float sub = 0.0f;                      // sine one octave down, level
    float noise = 0.0f;                    // noise mixed into the tone, level
    float noiseRate = 0.0f;                // its clock in Hz, 0 = every sample
    float attack = 0.005f, decay = 0.1f, sustain = 0.7f, release = 0.08f;
    float volume = 0.5f, pan = 0.0f;
    float fixedFreq = 0.0f; // sounds at this pitch whatever the note (drums, effects)
    int pitchPoints = 0;    // pitch contour in semitones over the note's time
    float pitchTime[8] = {}, pitchSemis[8] = {};
    float stepTime = 0.0f; // stepped pitch (coin, power-up): steps[t / stepTime], last one held
    int stepCount = 0;
    float steps[8] = {};
    float vibDepth = 0.0f, vibRate = 5.0f, vibDelay = 0.0f; // semitones, Hz, seconds
    float tremDepth = 0.0f, tremRate = 0.0f;
    float lpStart = 0.0f, lpEnd = 0.0f, lpTime = 0.0f; // one-pole low pass, 0 = off
    float hp = 0.0f;                                   // one-pole high pass, 0 = off
    Resonator res = Resonator::None;                   // two-pole filter, swept
    float resStart = 1000.0f, resEnd = 1000.0f, resTime = 0.0f, resQ = 1.0f;
    int formants = 0; // voice: up to three formants gliding from A to B
    float formA[3] = {}, formB[3] = {};
    float formTime = 0.1f;
    float echo = 0.0f;    // send to the echo bus
    float arpRate = 0.0f; // chords cycle through their notes at this rate
    float length = 0.2f, start = 0.0f;
    int repeat = 1; // sound effects: the layer sounds again every repeatEvery seconds
    float repeatEvery = 0.1f, repeatSemis = 0.0f, repeatGain = 1.0f;
    uint32_t seed = 1;
};

// Reads "key=v1,v2 key=v ..." into a patch; returns false with a message on a bad key.
bool ParsePatch(const std::string& text, Patch* patch, std::string* error);

struct NoteOn {
    int start = 0;      // sample
    int gate = 0;       // samples held before the release
    float freq[4] = {}; // a chord has several
    int chord = 1;
    float velocity = 1.0f;
};

// Stereo (or mono, right == nullptr) float buffer; with wrap, a note running past the end
// continues at the start, which makes a loop's tail sound over its own beginning.
struct Mix {
    float* left = nullptr;
    float* right = nullptr;
    float* echoLeft = nullptr;
    float* echoRight = nullptr;
    int length = 0;
    bool wrap = false;
};

// Adds one note; returns its length in samples including the release.
int RenderNote(const Patch& patch, const NoteOn& note, const Mix& mix);

// Length of a note in samples including its release tail.
int NoteSamples(const Patch& patch, int gate);

// Ping-pong echo over a buffer: delay in samples, feedback, wet level, damping low pass (Hz).
// With loop the bus runs twice around the buffer so the echoes of the end sound at the start.
void ApplyEcho(const float* sendL, const float* sendR, float* left, float* right, int length,
               int delay, float feedback, float wet, float damp, bool loop);

float SoftClip(float x);

struct Levels {
    float peak = 0.0f, rms = 0.0f, dc = 0.0f;
};
Levels Measure(const float* x, int n, int stride);

// xorshift32, seeded: the only randomness in the audio build.
struct Rng {
    uint32_t state = 1;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float Signed() { return static_cast<float>(Next() >> 8) * (2.0f / 16777216.0f) - 1.0f; }
};

} // namespace audio
