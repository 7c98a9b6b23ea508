// The SDL backend's sound device: SDL2_mixer chunks for effects (a channel per playing voice)
// and one streamed MP3 for music, following the shared playback's voices.
#include "platform/kit_internal.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sounds.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace kit {
namespace {

constexpr int MixChannels = 128;

// What the mixer holds for a handle.
struct Samples {
    Mix_Chunk* chunk = nullptr;
    Mix_Chunk* pitched = nullptr; // the chunk resampled for the play rate
    Uint8* pitchedBuffer = nullptr;
    Mix_Chunk tail{}; // a view into the chunk, for resuming an effect midway
    Mix_Music* stream = nullptr;
};

std::array<Samples, MaxSounds> samples;
int deviceRate = 0;
Uint16 deviceFormat = 0;
int deviceChannels = 0;
int currentMusic = -1; // the handle owning the one music stream

// The volume curve: gain_dB = 50 * log10(volume / 255), so 255 is full, 191 about -6 dB,
// 128 about -15 dB and 0 silent; as an amplitude factor that is (volume / 255)^2.5.
int MixerVolume(int volume) {
    if (volume <= 0) return 0;
    double gain = std::pow(std::min(volume, 255) / 255.0, 2.5);
    return static_cast<int>(std::lround(gain * MIX_MAX_VOLUME));
}

// A handle's loudness in the mixer: its own volume, then the player's music or effects level.
int Gain(const Sound& s) {
    return MixerVolume(LevelledVolume(s.volume, s.music));
}

Mix_Chunk* PlayedChunk(Samples& m) {
    return m.pitched != nullptr ? m.pitched : m.chunk;
}

bool Load(int handle, const char* nativePath, bool music) {
    Samples& m = samples[static_cast<size_t>(handle)];
    // Opened as a regular file only (a pipe put there since it was measured would hang).
    const char* why = "";
    std::FILE* file = OpenReadStream(nativePath, &why);
    SDL_RWops* source = file != nullptr ? SDL_RWFromFP(file, SDL_TRUE) : nullptr;
    if (source == nullptr) {
        if (file != nullptr) std::fclose(file);
        return false;
    }
    if (music) {
        m.stream = Mix_LoadMUS_RW(source, 1);
    } else {
        m.chunk = Mix_LoadWAV_RW(source, 1);
    }
    return m.stream != nullptr || m.chunk != nullptr;
}

void Release(int handle) {
    Samples& m = samples[static_cast<size_t>(handle)];
    if (m.stream != nullptr) Mix_FreeMusic(m.stream);
    if (m.pitched != nullptr) Mix_FreeChunk(m.pitched);
    if (m.pitchedBuffer != nullptr) SDL_free(m.pitchedBuffer);
    if (m.chunk != nullptr) Mix_FreeChunk(m.chunk);
    m = Samples{};
    if (currentMusic == handle) currentMusic = -1;
}

int Playing(int handle, const Voice& v) {
    Samples& m = samples[static_cast<size_t>(handle)];
    if (sounds[static_cast<size_t>(handle)].music)
        return currentMusic == handle && Mix_PlayingMusic() != 0 ? 1 : 0;
    if (m.chunk == nullptr) return -1;
    return v.channel >= 0 && Mix_Playing(v.channel) != 0 &&
                   (Mix_GetChunk(v.channel) == PlayedChunk(m) || Mix_GetChunk(v.channel) == &m.tail)
               ? 1
               : 0;
}

int32_t Position(int handle, const Voice&) {
    if (!sounds[static_cast<size_t>(handle)].music || currentMusic != handle) return -1;
    double seconds = Mix_GetMusicPosition(samples[static_cast<size_t>(handle)].stream);
    return seconds >= 0 ? static_cast<int32_t>(seconds * 1000.0) : -1;
}

void Halt(int handle, Voice& v) {
    if (sounds[static_cast<size_t>(handle)].music && currentMusic == handle) {
        Mix_HaltMusic();
        currentMusic = -1;
    } else if (v.channel >= 0 && v.active && Playing(handle, v) == 1) {
        Mix_HaltChannel(v.channel);
    }
}

void Start(int handle, Voice& v) {
    const Sound& s = sounds[static_cast<size_t>(handle)];
    Samples& m = samples[static_cast<size_t>(handle)];
    int loops = v.loop ? -1 : 0;
    if (s.music) {
        if (currentMusic >= 0 && currentMusic != handle) StopSound(currentMusic);
        Mix_VolumeMusic(Gain(s));
        if (Mix_FadeInMusicPos(m.stream, loops, 0, v.offsetMs / 1000.0) == 0) currentMusic = handle;
        return;
    }
    Mix_Chunk* chunk = PlayedChunk(m);
    if (chunk == nullptr) return;
    if (v.offsetMs > 0 && !v.loop) {
        // Resume midway: play the rest of the samples through a view into the chunk.
        int frameBytes = SDL_AUDIO_BITSIZE(deviceFormat) / 8 * deviceChannels;
        int32_t length = std::max(1, PlayedLength(s));
        int64_t frames = static_cast<int64_t>(chunk->alen) / frameBytes;
        int64_t skip = std::min<int64_t>(frames, frames * v.offsetMs / length) * frameBytes;
        m.tail.allocated = 0;
        m.tail.abuf = chunk->abuf + skip;
        m.tail.alen = chunk->alen - static_cast<Uint32>(skip);
        m.tail.volume = chunk->volume;
        chunk = &m.tail;
    }
    v.channel = Mix_PlayChannel(-1, chunk, loops);
}

void Volume(int handle) {
    const Sound& s = sounds[static_cast<size_t>(handle)];
    Samples& m = samples[static_cast<size_t>(handle)];
    if (m.chunk != nullptr) Mix_VolumeChunk(m.chunk, Gain(s));
    if (m.pitched != nullptr) Mix_VolumeChunk(m.pitched, Gain(s));
    if (s.music && currentMusic == handle) Mix_VolumeMusic(Gain(s));
}

// Resamples the chunk once so that it plays at playRate / nativeRate speed.
void Repitch(int handle) {
    const Sound& s = sounds[static_cast<size_t>(handle)];
    Samples& m = samples[static_cast<size_t>(handle)];
    if (m.pitched != nullptr) Mix_FreeChunk(m.pitched);
    if (m.pitchedBuffer != nullptr) SDL_free(m.pitchedBuffer);
    m.pitched = nullptr;
    m.pitchedBuffer = nullptr;
    if (m.chunk == nullptr || s.playRate <= 0 || s.nativeRate <= 0 || s.playRate == s.nativeRate) {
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
    cvt.len = static_cast<int>(m.chunk->alen);
    cvt.buf = static_cast<Uint8*>(
        SDL_malloc(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult)));
    if (cvt.buf == nullptr) return;
    SDL_memcpy(cvt.buf, m.chunk->abuf, m.chunk->alen);
    if (SDL_ConvertAudio(&cvt) != 0) {
        SDL_free(cvt.buf);
        return;
    }
    m.pitchedBuffer = cvt.buf;
    m.pitched = Mix_QuickLoad_RAW(cvt.buf, static_cast<Uint32>(cvt.len_cvt));
    if (m.pitched != nullptr) Mix_VolumeChunk(m.pitched, Gain(s));
}

const AudioDevice mixer = {
    .load = Load,
    .release = Release,
    .playing = Playing,
    .position = Position,
    .halt = Halt,
    .start = Start,
    .volume = Volume,
    .repitch = Repitch,
};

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
    currentMusic = -1;
    audio = &mixer;
    return true;
}

void CloseAudio() {
    if (audio != &mixer) return;
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio = nullptr;
}

} // namespace kit
