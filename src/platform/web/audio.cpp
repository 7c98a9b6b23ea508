// The web backend's sound device: Web Audio buffers for effects and music, following the
// shared playback's voices. The playback's own clock says when a sound has ended, as headless:
// the page only makes it heard.
#include "platform/kit_internal.h"
#include "platform/sounds.h"
#include "platform/web/web_internal.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

int currentMusic = -1; // the handle of the music sounding now

// The desktop's volume curve: gain_dB = 50 * log10(volume / 255).
double Gain(int volume) {
    if (volume <= 0) return 0;
    return std::pow(std::min(volume, 255) / 255.0, 2.5);
}

double Rate(const Sound& s) {
    if (s.music || s.playRate <= 0 || s.nativeRate <= 0) return 1.0;
    return static_cast<double>(s.playRate) / s.nativeRate;
}

bool Load(int handle, const char* nativePath, bool music) {
    return grandulo_audio_load(handle, nativePath, music ? 1 : 0) != 0;
}

void Release(int handle) {
    grandulo_audio_release(handle);
    if (currentMusic == handle) currentMusic = -1;
}

int Playing(int, const Voice&) {
    return -1;
}

int32_t Position(int, const Voice&) {
    return -1;
}

void Halt(int handle, Voice& v) {
    if (v.channel >= 0) grandulo_audio_halt(v.channel);
    v.channel = -1;
    if (sounds[handle].music && currentMusic == handle) currentMusic = -1;
}

void Start(int handle, Voice& v) {
    const Sound& s = sounds[handle];
    if (s.music) {
        if (currentMusic >= 0 && currentMusic != handle) StopSound(currentMusic);
        currentMusic = handle;
    }
    v.channel = grandulo_audio_start(handle, v.offsetMs, v.loop ? 1 : 0,
                                     Gain(LevelledVolume(s.volume, s.music)), Rate(s));
}

void Volume(int handle) {
    const Sound& s = sounds[handle];
    grandulo_audio_gain(handle, Gain(LevelledVolume(s.volume, s.music)));
}

void Repitch(int handle) {
    grandulo_audio_rate(handle, Rate(sounds[handle]));
}

const AudioDevice webAudio = {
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

void OpenWebAudio() {
    currentMusic = -1;
    audio = &webAudio;
}

void CloseWebAudio() {
    if (audio == &webAudio) audio = nullptr;
}

} // namespace kit
