// Sound effects (up to three playing at once per handle) and music (one at a time). Every
// handle keeps a playback state on the NowMs clock: it is the whole story in the headless
// backend and when no sound device could be opened; an open device plays the samples.
#include "platform/kit_internal.h"
#include "platform/sounds.h"

#include <algorithm>
#include <array>

namespace kit {

std::array<Sound, MaxSounds> sounds;
const AudioDevice* audio = nullptr;

namespace {

uint32_t startOrder = 0;
int musicLevel = 10;
int effectsLevel = 10;

Sound* FindSound(int handle) {
    if (handle < 0 || handle >= MaxSounds || !sounds[handle].used) return nullptr;
    return &sounds[handle];
}

int32_t Elapsed(const Voice& v) {
    return (NowMs() - v.startMs) & 0x7fffffff;
}

bool VoicePlaying(Sound& s, int handle, Voice& v) {
    if (!v.active) return false;
    int device = audio != nullptr ? audio->playing(handle, v) : -1;
    if (device >= 0) return device != 0;
    return v.loop || Elapsed(v) < PlayedLength(s) - v.offsetMs;
}

// Where a voice has got to, in played milliseconds.
int32_t VoicePosition(Sound& s, int handle, const Voice& v) {
    int32_t length = PlayedLength(s);
    if (audio != nullptr) {
        int32_t position = audio->position(handle, v);
        if (position >= 0) return position;
    }
    int64_t position = static_cast<int64_t>(v.offsetMs) + Elapsed(v);
    if (length <= 0) return 0;
    return static_cast<int32_t>(v.loop ? position % length : std::min<int64_t>(position, length));
}

void HaltVoice(int handle, Voice& v) {
    if (audio != nullptr) audio->halt(handle, v);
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
    for (Voice& v : s.voices) HaltVoice(handle, v);
}

void FreeSound(Sound& s, int handle) {
    StopAll(s, handle);
    if (audio != nullptr) audio->release(handle);
    s = Sound{};
}

} // namespace

int LevelledVolume(int volume, bool music) {
    return std::clamp(volume, 0, 255) * (music ? musicLevel : effectsLevel) / 10;
}

int32_t PlayedLength(const Sound& s) {
    if (s.music || s.playRate <= 0 || s.nativeRate <= 0) return s.lengthMs;
    return static_cast<int32_t>(static_cast<int64_t>(s.lengthMs) * s.nativeRate / s.playRate);
}

void ResetSounds() {
    for (int i = 0; i < MaxSounds; ++i) {
        if (sounds[i].used) FreeSound(sounds[i], i);
    }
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
    if (!MeasureSound(native, &s.lengthMs, &s.nativeRate, &isMp3)) {
        // The game goes on without it, silently after saying so once.
        const char* missing = MissingReason(native);
        ReportLoadFailure(native, missing != nullptr ? missing : "not a WAV or MP3 file", false);
        return -1;
    }
    s.music = isMp3;
    s.buffers = s.music ? 1 : std::clamp(buffers, 1, MaxBuffers);
    if (audio != nullptr && !audio->load(handle, native, s.music)) {
        ReportLoadFailure(native, "the sound device cannot play it", false);
        return -1;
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
    HaltVoice(handle, *voice);
    voice->active = true;
    voice->loop = loop;
    voice->startMs = NowMs();
    voice->offsetMs = offset;
    voice->order = ++startOrder;
    if (audio != nullptr) audio->start(handle, *voice);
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

void SetVolumeLevels(int music, int effects) {
    musicLevel = std::clamp(music, 0, 10);
    effectsLevel = std::clamp(effects, 0, 10);
    if (audio == nullptr) return;
    for (int handle = 0; handle < MaxSounds; ++handle)
        if (sounds[handle].used) audio->volume(handle);
}

void SetSoundVolume(int volume, int handle) {
    Sound* s = FindSound(handle);
    if (s == nullptr) return;
    s->volume = std::clamp(volume, 0, 255);
    if (audio != nullptr) audio->volume(handle);
}

// Effects only: music keeps its own speed.
void SetSoundFrequency(int hz, int handle) {
    Sound* s = FindSound(handle);
    if (s == nullptr || s->music) return;
    s->playRate = hz > 0 ? hz : 0;
    if (audio != nullptr) audio->repitch(handle);
}

int SoundVoicesPlaying(int handle) {
    Sound* s = FindSound(handle);
    if (s == nullptr) return 0;
    int count = 0;
    for (Voice& v : s->voices) count += VoicePlaying(*s, handle, v) ? 1 : 0;
    return count;
}
