// Sound effects (up to three playing at once per handle) and music (one at a time). Every
// handle keeps a playback state on the NowMs clock: it is the whole story in the headless
// backend and when no sound device could be opened; an open device plays the samples.
#include "platform/kit_internal.h"
#include "platform/sounds.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace kit {

// Hands out sound handles, tracks the voices of each, and passes changes on to an audio device
// when the playback mode allows it. Calls that take a handle resolve it with FindSound, change the
// Sound or its voices, and reach the device through Player(). Whether and where a voice sounds is
// answered by VoicePlaying and VoicePosition, which ask Judge() first and fall back on the clock.
// `sounds` and startOrder are the state that is saved and restored; deviceFile records what the
// device holds, so that ResyncDevice can bring it into line after a restore or a silent spell.
std::array<Sound, MaxSounds> sounds;
const AudioDevice* audio = nullptr;

namespace {

uint32_t startOrder = 0;
int musicLevel = 10;
int effectsLevel = 10;
int playbackMode = SoundDevice;
int modeBeforeDetached = SoundDevice;
// Every file loaded so far, once each, so that a sound's file survives a restored state.
std::vector<std::string> soundFiles;
// The file the device holds samples of, for each handle (-1: none).
std::array<int32_t, MaxSounds> deviceFile = [] {
    std::array<int32_t, MaxSounds> none{};
    // 0 is a valid file number, so empty slots need -1 rather than the zeros of the initialiser.
    none.fill(-1);
    return none;
}();

// The device that plays (none when silent) and the one that says when a sound has ended
// (none unless it decides).
const AudioDevice* Player() {
    return playbackMode == SoundSilent || playbackMode == SoundDetached ? nullptr : audio;
}
// Any mode but SoundDevice leaves the end of a voice to the clock, even one in which Player()
// still plays.
const AudioDevice* Judge() {
    return playbackMode == SoundDevice ? audio : nullptr;
}

// The list only grows, so a number stored in a Sound or a saved state keeps naming the same file.
int32_t FileNumber(const char* nativePath) {
    for (size_t i = 0; i < soundFiles.size(); ++i)
        if (soundFiles[i] == nativePath) return static_cast<int32_t>(i);
    soundFiles.emplace_back(nativePath);
    return static_cast<int32_t>(soundFiles.size() - 1);
}

Sound* FindSound(int handle) {
    if (handle < 0 || handle >= MaxSounds || !sounds[static_cast<size_t>(handle)].used)
        return nullptr;
    return &sounds[static_cast<size_t>(handle)];
}

int32_t Elapsed(const Voice& v) {
    // The mask keeps the result non-negative when a 31-bit clock wraps: started at 0x7ffffff0 and
    // now at 0x10, it gives 32.
    return (NowMs() - v.startMs) & 0x7fffffff;
}

// A voice that ran out keeps `active` set, so that flag alone does not mean it sounds. On the
// clock, a 1000 ms sound started at 400 plays while less than 600 ms have passed.
bool VoicePlaying(Sound& s, int handle, Voice& v) {
    if (!v.active) return false;
    int device = Judge() != nullptr ? Judge()->playing(handle, v) : -1;
    if (device >= 0) return device != 0;
    return v.loop || Elapsed(v) < PlayedLength(s) - v.offsetMs;
}

// Where a voice has got to, in played milliseconds.
int32_t VoicePosition(Sound& s, int handle, const Voice& v) {
    int32_t length = PlayedLength(s);
    if (Judge() != nullptr) {
        int32_t position = Judge()->position(handle, v);
        if (position >= 0) return position;
    }
    int64_t position = static_cast<int64_t>(v.offsetMs) + Elapsed(v);
    if (length <= 0) return 0;
    // A 1000 ms loop started at 400 is at 3100 % 1000 = 100 after 2700 ms; without looping it
    // stays at 1000. The length check above also keeps the modulo from dividing by zero.
    return static_cast<int32_t>(v.loop ? position % length : std::min<int64_t>(position, length));
}

void HaltVoice(int handle, Voice& v) {
    // The device gets the voice first, while its channel is still set.
    if (Player() != nullptr) Player()->halt(handle, v);
    v.active = false;
    v.channel = -1;
}

// The most recently started voice still sounding sets the resume point, read before the halts
// clear the voices. When none sounds, the earlier resume point stays.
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
    // Detached, the device keeps what the state it goes back to plays.
    if (playbackMode != SoundDetached) {
        // Tests `audio`, not Player(), so samples are released in silent mode too.
        if (audio != nullptr && deviceFile[static_cast<size_t>(handle)] >= 0)
            audio->release(handle);
        deviceFile[static_cast<size_t>(handle)] = -1;
    }
    s = Sound{};
}

} // namespace

int LevelledVolume(int volume, bool music) {
    // Multiplies before dividing: volume 200 at level 5 gives 1000 / 10 = 100.
    return std::clamp(volume, 0, 255) * (music ? musicLevel : effectsLevel) / 10;
}

int32_t PlayedLength(const Sound& s) {
    if (s.music || s.playRate <= 0 || s.nativeRate <= 0) return s.lengthMs;
    // A 1000 ms sound recorded at 22050 Hz and played at 44100 lasts 500 ms. The product is taken
    // in 64 bits because it can exceed 32.
    return static_cast<int32_t>(static_cast<int64_t>(s.lengthMs) * s.nativeRate / s.playRate);
}

void ResetSounds() {
    for (int i = 0; i < MaxSounds; ++i) {
        if (sounds[static_cast<size_t>(i)].used) FreeSound(sounds[static_cast<size_t>(i)], i);
    }
    // Numbering can restart because no voice with an older order is left.
    startOrder = 0;
}

} // namespace kit

using namespace kit;

int LoadSound(const char* path, int buffers) {
    if (path == nullptr) return -1;
    int handle = 0;
    while (handle < MaxSounds && sounds[static_cast<size_t>(handle)].used) ++handle;
    if (handle == MaxSounds) return -1;
    char native[1024];
    NativePath(path, native, sizeof native);
    // Built aside and stored only at the end, so a failed load leaves the handle free.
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
    if (Player() != nullptr && deviceFile[static_cast<size_t>(handle)] >= 0) {
        audio->release(handle); // samples of a file this handle held before
        deviceFile[static_cast<size_t>(handle)] = -1;
    }
    if (Player() != nullptr && !Player()->load(handle, native, s.music)) {
        ReportLoadFailure(native, "the sound device cannot play it", false);
        return -1;
    }
    s.file = FileNumber(native);
    // Without a player deviceFile stays as it was, and ResyncDevice later sees the difference and
    // loads the file.
    if (Player() != nullptr) deviceFile[static_cast<size_t>(handle)] = s.file;
    s.used = true;
    sounds[static_cast<size_t>(handle)] = s;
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
        // A resume point at or past the end, possible after the play rate was raised, starts from
        // the beginning.
        offset = s->resumeMs < PlayedLength(*s) ? s->resumeMs : 0;
    } else {
        // A free buffer, else the oldest of them starts over.
        for (int i = 0; i < s->buffers && voice == nullptr; ++i) {
            if (!VoicePlaying(*s, handle, s->voices[static_cast<size_t>(i)]))
                voice = &s->voices[static_cast<size_t>(i)];
        }
        if (voice == nullptr) {
            voice = &s->voices[0];
            for (int i = 1; i < s->buffers; ++i) {
                // With all three buffers sounding and orders 7, 5 and 6, the second one starts
                // over.
                if (s->voices[static_cast<size_t>(i)].order < voice->order)
                    voice = &s->voices[static_cast<size_t>(i)];
            }
        }
    }
    HaltVoice(handle, *voice);
    voice->active = true;
    voice->loop = loop;
    voice->startMs = NowMs();
    voice->offsetMs = offset;
    voice->order = ++startOrder;
    // Comes last, since the device is handed the finished voice and may write its channel into it.
    if (Player() != nullptr) Player()->start(handle, *voice);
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
    // Goes to `audio` directly, so a level changed while silent still reaches the device.
    if (audio == nullptr) return;
    for (int handle = 0; handle < MaxSounds; ++handle)
        if (sounds[static_cast<size_t>(handle)].used) audio->volume(handle);
}

void SetSoundVolume(int volume, int handle) {
    Sound* s = FindSound(handle);
    if (s == nullptr) return;
    s->volume = std::clamp(volume, 0, 255);
    if (Player() != nullptr) Player()->volume(handle);
}

// Effects only: music keeps its own speed.
void SetSoundFrequency(int hz, int handle) {
    Sound* s = FindSound(handle);
    if (s == nullptr || s->music) return;
    // A new rate changes PlayedLength at once, and with it the moment the clock ends voices
    // already sounding.
    s->playRate = hz > 0 ? hz : 0;
    if (Player() != nullptr) Player()->repitch(handle);
}

int SoundVoicesPlaying(int handle) {
    Sound* s = FindSound(handle);
    if (s == nullptr) return 0;
    int count = 0;
    for (Voice& v : s->voices) count += VoicePlaying(*s, handle, v) ? 1 : 0;
    return count;
}

namespace {

// Unlike HaltVoice, leaves `active` set: the voices go on by the clock, and ResyncDevice can pick
// the music up again.
void HaltDevice() {
    if (Player() == nullptr) return;
    for (int h = 0; h < MaxSounds; ++h) {
        if (!sounds[static_cast<std::size_t>(h)].used) continue;
        for (Voice& v : sounds[static_cast<std::size_t>(h)].voices) {
            if (v.active) Player()->halt(h, v);
            v.channel = -1;
        }
    }
}

// Makes the device hold the samples of every loaded sound and play the music the bookkeeping
// says is playing, from where it has got to (effects are short: they are not started again).
void ResyncDevice() {
    const AudioDevice* device = Player();
    if (device == nullptr) return;
    for (int h = 0; h < MaxSounds; ++h) {
        Sound& s = sounds[static_cast<std::size_t>(h)];
        const int32_t wanted = s.used ? s.file : -1;
        int32_t& held = deviceFile[static_cast<size_t>(h)];
        if (held == wanted) continue;
        if (held >= 0) device->release(h);
        held = -1;
        // A file number outside the list leaves the handle without samples.
        if (wanted < 0 || wanted >= static_cast<int32_t>(soundFiles.size())) continue;
        if (!device->load(h, soundFiles[static_cast<size_t>(wanted)].c_str(), s.music)) continue;
        held = wanted;
        device->volume(h);
        if (s.playRate > 0) device->repitch(h);
    }
    for (int h = 0; h < MaxSounds; ++h) {
        Sound& s = sounds[static_cast<std::size_t>(h)];
        if (!s.used || !s.music) continue;
        for (Voice& v : s.voices) {
            // The clock test is written out because VoicePlaying could ask the device, which is
            // not playing this voice yet.
            if (!v.active || !(v.loop || Elapsed(v) < PlayedLength(s) - v.offsetMs)) continue;
            // The device starts from a copy, and only the channel is kept. Writing the new offset
            // into `v` would count the elapsed time twice: 3000 ms into a song, the position would
            // become 6000.
            Voice from = v;
            from.offsetMs = VoicePosition(s, h, v);
            device->start(h, from);
            v.channel = from.channel;
        }
    }
}

} // namespace

size_t SoundStateSize() {
    // The state is copied as raw bytes, which is why a Sound holds a file number instead of a
    // name.
    static_assert(std::is_trivially_copyable_v<Sound>);
    return sizeof sounds + sizeof startOrder;
}

void SaveSoundState(uint8_t* out) {
    std::memcpy(out, sounds.data(), sizeof sounds);
    std::memcpy(out + sizeof sounds, &startOrder, sizeof startOrder);
}

void RestoreSoundState(const uint8_t* in) {
    // Detached, the device is left alone and the saved channels are kept, so they still match what
    // it is playing.
    if (playbackMode == SoundDetached) {
        std::memcpy(sounds.data(), in, sizeof sounds);
        std::memcpy(&startOrder, in + sizeof sounds, sizeof startOrder);
        return;
    }
    // Must precede the copy, which overwrites the channels the device needs to halt the current
    // voices.
    HaltDevice();
    std::memcpy(sounds.data(), in, sizeof sounds);
    std::memcpy(&startOrder, in + sizeof sounds, sizeof startOrder);
    for (Sound& s : sounds)
        for (Voice& v : s.voices) v.channel = -1;
    ResyncDevice();
}

// Returns the mode in force before the call; an out-of-range mode changes nothing.
int SetSoundPlayback(int mode) {
    const int before = playbackMode;
    if (mode < SoundDevice || mode > SoundDetached || mode == playbackMode) return before;
    if (mode == SoundDetached) {
        modeBeforeDetached = playbackMode;
        playbackMode = SoundDetached;
        return before;
    }
    if (playbackMode == SoundDetached) {
        // The mode from before detaching comes back first, so the steps below judge the change
        // from it: going from silent through detached to SoundDevice still resyncs.
        playbackMode = modeBeforeDetached;
        if (mode == playbackMode) return before;
    }
    // Halting has to come before the mode changes and resyncing after it, because Player() returns
    // nullptr in silent mode.
    if (mode == SoundSilent) HaltDevice();
    const bool wasSilent = playbackMode == SoundSilent;
    playbackMode = mode;
    if (wasSilent) ResyncDevice();
    return before;
}
