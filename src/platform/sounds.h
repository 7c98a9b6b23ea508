// Sound storage shared by the playback and a sound device (platform-internal).
#pragma once

#include <array>
#include <cstdint>

namespace kit {

constexpr int MaxSounds = 128;
constexpr int MaxBuffers = 3;

struct Voice {
    bool active = false;
    bool loop = false;
    int32_t startMs = 0;  // NowMs when it started
    int32_t offsetMs = 0; // position it started from
    uint32_t order = 0;   // start order, to find the oldest
    int channel = -1;     // the device's channel (effects with a device)
};

struct Sound {
    bool used = false;
    bool music = false;
    int32_t lengthMs = 0;
    int32_t nativeRate = 0;
    int32_t playRate = 0; // SetSoundFrequency; 0 = native
    int buffers = 1;
    int volume = 255;
    int32_t resumeMs = 0; // where a stopped sound resumes
    int32_t file = -1;    // which file: an index of the names loaded so far
    std::array<Voice, MaxBuffers> voices{};
};

extern std::array<Sound, MaxSounds> sounds;

// Length as played, after SetSoundFrequency.
int32_t PlayedLength(const Sound& s);

// A device that really plays what the playback keeps track of (the SDL backend's mixer). The
// playback keeps every handle's state on the NowMs clock as well: without a device, that is
// the whole story. Handles are indices into `sounds`.
struct AudioDevice {
    // Loads the file for `handle`; false when the device cannot play it.
    bool (*load)(int handle, const char* nativePath, bool music);
    // Frees what `load` and `repitch` made (the voices are already stopped).
    void (*release)(int handle);
    // 1 while an active voice sounds, 0 once it has ended; -1 when the device holds no samples
    // for the handle (the playback's clock decides).
    int (*playing)(int handle, const Voice& v);
    // Where a voice has got to in ms, or -1 when the device cannot tell.
    int32_t (*position)(int handle, const Voice& v);
    void (*halt)(int handle, Voice& v);
    void (*start)(int handle, Voice& v);
    // Applies the handle's volume / play rate.
    void (*volume)(int handle);
    void (*repitch)(int handle);
};
// The open device, or nullptr.
extern const AudioDevice* audio;

} // namespace kit
