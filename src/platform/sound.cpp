// Sound effects (SDL2_mixer chunks, up to three playing at once per handle) and music (one
// streamed MP3 at a time). Every handle also keeps a virtual playback state on the NowMs clock:
// it is the whole story in the headless backend and when no sound device could be opened.
#include "platform/kit_internal.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace kit {
namespace {

constexpr int MaxSounds = 128;
constexpr int MaxBuffers = 3;
constexpr int MixChannels = 128;

struct Voice {
    bool active = false;
    bool loop = false;
    int32_t startMs = 0;  // NowMs when it started
    int32_t offsetMs = 0; // position it started from
    uint32_t order = 0;   // start order, to find the oldest
    int channel = -1;     // mixer channel (chunks with a device)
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
    std::array<Voice, MaxBuffers> voices{};
    Mix_Chunk* chunk = nullptr;
    Mix_Chunk* pitched = nullptr; // the chunk resampled for playRate
    Uint8* pitchedBuffer = nullptr;
    Mix_Chunk tail{}; // a view into the chunk, for resuming an effect midway
    Mix_Music* stream = nullptr;
};

std::array<Sound, MaxSounds> sounds;
bool audioOpen = false;
int deviceRate = 0;
Uint16 deviceFormat = 0;
int deviceChannels = 0;
int currentMusic = -1; // the handle owning the one music stream
uint32_t startOrder = 0;

Sound* FindSound(int handle) {
    if (handle < 0 || handle >= MaxSounds || !sounds[handle].used) return nullptr;
    return &sounds[handle];
}

// The volume curve: gain_dB = 50 * log10(volume / 255), so 255 is full, 191 about -6 dB,
// 128 about -15 dB and 0 silent; as an amplitude factor that is (volume / 255)^2.5.
int MixerVolume(int volume) {
    if (volume <= 0) return 0;
    double gain = std::pow(std::min(volume, 255) / 255.0, 2.5);
    return static_cast<int>(std::lround(gain * MIX_MAX_VOLUME));
}

// Length as played, after SetSoundFrequency.
int32_t PlayedLength(const Sound& s) {
    if (s.music || s.playRate <= 0 || s.nativeRate <= 0) return s.lengthMs;
    return static_cast<int32_t>(static_cast<int64_t>(s.lengthMs) * s.nativeRate / s.playRate);
}

int32_t Elapsed(const Voice& v) {
    return (NowMs() - v.startMs) & 0x7fffffff;
}

Mix_Chunk* PlayedChunk(Sound& s) {
    return s.pitched != nullptr ? s.pitched : s.chunk;
}

bool VoicePlaying(Sound& s, int handle, Voice& v) {
    if (!v.active) return false;
    if (audioOpen && s.music) return currentMusic == handle && Mix_PlayingMusic() != 0;
    if (audioOpen && s.chunk != nullptr) {
        return v.channel >= 0 && Mix_Playing(v.channel) != 0 &&
               (Mix_GetChunk(v.channel) == PlayedChunk(s) || Mix_GetChunk(v.channel) == &s.tail);
    }
    return v.loop || Elapsed(v) < PlayedLength(s) - v.offsetMs;
}

// Where a voice has got to, in played milliseconds.
int32_t VoicePosition(Sound& s, int handle, const Voice& v) {
    int32_t length = PlayedLength(s);
    if (audioOpen && s.music && currentMusic == handle) {
        double seconds = Mix_GetMusicPosition(s.stream);
        if (seconds >= 0) return static_cast<int32_t>(seconds * 1000.0);
    }
    int64_t position = static_cast<int64_t>(v.offsetMs) + Elapsed(v);
    if (length <= 0) return 0;
    return static_cast<int32_t>(v.loop ? position % length : std::min<int64_t>(position, length));
}

void HaltVoice(Sound& s, int handle, Voice& v) {
    if (audioOpen && s.music && currentMusic == handle) {
        Mix_HaltMusic();
        currentMusic = -1;
    } else if (audioOpen && v.channel >= 0 && VoicePlaying(s, handle, v)) {
        Mix_HaltChannel(v.channel);
    }
    v.active = false;
    v.channel = -1;
}

void StopAll(Sound& s, int handle) {
    const Voice* latest = nullptr;
    for (Voice& v : s.voices) {
        if (VoicePlaying(s, handle, v) && (latest == nullptr || v.order > latest->order)) {
            latest = &v;
        }
    }
    if (latest != nullptr) s.resumeMs = VoicePosition(s, handle, *latest);
    for (Voice& v : s.voices) HaltVoice(s, handle, v);
}

void StartDeviceVoice(Sound& s, int handle, Voice& v) {
    int loops = v.loop ? -1 : 0;
    if (s.music) {
        if (currentMusic >= 0 && currentMusic != handle)
            StopAll(sounds[currentMusic], currentMusic);
        Mix_VolumeMusic(MixerVolume(s.volume));
        if (Mix_FadeInMusicPos(s.stream, loops, 0, v.offsetMs / 1000.0) == 0) currentMusic = handle;
        return;
    }
    Mix_Chunk* chunk = PlayedChunk(s);
    if (chunk == nullptr) return;
    if (v.offsetMs > 0 && !v.loop) {
        // Resume midway: play the rest of the samples through a view into the chunk.
        int frameBytes = SDL_AUDIO_BITSIZE(deviceFormat) / 8 * deviceChannels;
        int32_t length = std::max(1, PlayedLength(s));
        int64_t frames = static_cast<int64_t>(chunk->alen) / frameBytes;
        int64_t skip = std::min<int64_t>(frames, frames * v.offsetMs / length) * frameBytes;
        s.tail.allocated = 0;
        s.tail.abuf = chunk->abuf + skip;
        s.tail.alen = chunk->alen - static_cast<Uint32>(skip);
        s.tail.volume = chunk->volume;
        chunk = &s.tail;
    }
    v.channel = Mix_PlayChannel(-1, chunk, loops);
}

void FreeSound(Sound& s, int handle) {
    StopAll(s, handle);
    if (s.stream != nullptr) Mix_FreeMusic(s.stream);
    if (s.pitched != nullptr) Mix_FreeChunk(s.pitched);
    if (s.pitchedBuffer != nullptr) SDL_free(s.pitchedBuffer);
    if (s.chunk != nullptr) Mix_FreeChunk(s.chunk);
    s = Sound{};
}

// Resamples the chunk once so that it plays at playRate / nativeRate speed.
void Repitch(Sound& s) {
    if (s.pitched != nullptr) Mix_FreeChunk(s.pitched);
    if (s.pitchedBuffer != nullptr) SDL_free(s.pitchedBuffer);
    s.pitched = nullptr;
    s.pitchedBuffer = nullptr;
    if (!audioOpen || s.chunk == nullptr || s.playRate <= 0 || s.nativeRate <= 0 ||
        s.playRate == s.nativeRate) {
        return;
    }
    // The samples are at the device rate; treating them as recorded at a rate scaled by
    // playRate / nativeRate and converting back to the device rate changes their speed.
    int from = static_cast<int>(static_cast<int64_t>(deviceRate) * s.playRate / s.nativeRate);
    SDL_AudioCVT cvt;
    if (from <= 0 ||
        SDL_BuildAudioCVT(&cvt, deviceFormat, static_cast<Uint8>(deviceChannels), from,
                          deviceFormat, static_cast<Uint8>(deviceChannels), deviceRate) < 0) {
        return;
    }
    cvt.len = static_cast<int>(s.chunk->alen);
    cvt.buf = static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(cvt.len) * cvt.len_mult));
    if (cvt.buf == nullptr) return;
    SDL_memcpy(cvt.buf, s.chunk->abuf, s.chunk->alen);
    if (SDL_ConvertAudio(&cvt) != 0) {
        SDL_free(cvt.buf);
        return;
    }
    s.pitchedBuffer = cvt.buf;
    s.pitched = Mix_QuickLoad_RAW(cvt.buf, static_cast<Uint32>(cvt.len_cvt));
    if (s.pitched != nullptr) Mix_VolumeChunk(s.pitched, MixerVolume(s.volume));
}

} // namespace

bool OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    Mix_AllocateChannels(MixChannels);
    Mix_QuerySpec(&deviceRate, &deviceFormat, &deviceChannels);
    audioOpen = true;
    return true;
}

void CloseAudio() {
    if (!audioOpen) return;
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioOpen = false;
}

void ResetSounds() {
    for (int i = 0; i < MaxSounds; ++i) {
        if (sounds[i].used) FreeSound(sounds[i], i);
    }
    currentMusic = -1;
    startOrder = 0;
}

} // namespace kit

using namespace kit;

int LoadSound(const char* path, int buffers) {
    if (path == nullptr) return -1;
    int handle = 0;
    while (handle < MaxSounds && sounds[handle].used) ++handle;
    if (handle == MaxSounds) return -1;
    char native[1024];
    NativePath(path, native, sizeof native);
    Sound s;
    bool isMp3 = false;
    if (!MeasureSound(native, &s.lengthMs, &s.nativeRate, &isMp3)) return -1;
    s.music = isMp3;
    s.buffers = s.music ? 1 : std::clamp(buffers, 1, MaxBuffers);
    if (audioOpen) {
        if (s.music) {
            s.stream = Mix_LoadMUS(native);
        } else {
            s.chunk = Mix_LoadWAV(native);
        }
        if (s.stream == nullptr && s.chunk == nullptr) return -1;
    }
    s.used = true;
    sounds[handle] = s;
    return handle;
}

void DeleteSound(int handle) {
    if (Sound* s = FindSound(handle)) FreeSound(*s, handle);
}

void StartSound(int handle, int mode, int fromStart) {
    Sound* s = FindSound(handle);
    if (s == nullptr) return;
    bool loop = mode == SoundLoop;
    Voice* voice = nullptr;
    int32_t offset = 0;
    if (fromStart == 0) {
        for (Voice& v : s->voices) {
            if (VoicePlaying(*s, handle, v)) return; // already sounding: nothing to resume
        }
        voice = &s->voices[0];
        offset = s->resumeMs < PlayedLength(*s) ? s->resumeMs : 0;
    } else {
        // A free buffer, else the oldest of them starts over.
        for (int i = 0; i < s->buffers && voice == nullptr; ++i) {
            if (!VoicePlaying(*s, handle, s->voices[i])) voice = &s->voices[i];
        }
        if (voice == nullptr) {
            voice = &s->voices[0];
            for (int i = 1; i < s->buffers; ++i) {
                if (s->voices[i].order < voice->order) voice = &s->voices[i];
            }
        }
    }
    HaltVoice(*s, handle, *voice);
    voice->active = true;
    voice->loop = loop;
    voice->startMs = NowMs();
    voice->offsetMs = offset;
    voice->order = ++startOrder;
    if (audioOpen) StartDeviceVoice(*s, handle, *voice);
}

void StopSound(int handle) {
    if (Sound* s = FindSound(handle)) StopAll(*s, handle);
}

int IsSoundPlaying(int handle) {
    Sound* s = FindSound(handle);
    if (s == nullptr) return 0;
    for (Voice& v : s->voices) {
        if (VoicePlaying(*s, handle, v)) return 1;
    }
    return 0;
}

void SetSoundVolume(int volume, int handle) {
    Sound* s = FindSound(handle);
    if (s == nullptr) return;
    s->volume = std::clamp(volume, 0, 255);
    if (!audioOpen) return;
    if (s->chunk != nullptr) Mix_VolumeChunk(s->chunk, MixerVolume(s->volume));
    if (s->pitched != nullptr) Mix_VolumeChunk(s->pitched, MixerVolume(s->volume));
    if (s->music && currentMusic == handle) Mix_VolumeMusic(MixerVolume(s->volume));
}

// Effects only: music keeps its own speed.
void SetSoundFrequency(int hz, int handle) {
    Sound* s = FindSound(handle);
    if (s == nullptr || s->music) return;
    s->playRate = hz > 0 ? hz : 0;
    Repitch(*s);
}

int SoundVoicesPlaying(int handle) {
    Sound* s = FindSound(handle);
    if (s == nullptr) return 0;
    int count = 0;
    for (Voice& v : s->voices) count += VoicePlaying(*s, handle, v) ? 1 : 0;
    return count;
}
