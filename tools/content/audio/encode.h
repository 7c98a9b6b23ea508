// Runtime file formats: 16-bit PCM WAV for effects, MP3 (libmp3lame) for music.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

// Float samples (interleaved when channels is 2) to 16-bit with rounding and clamping.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples);

// Each writes beside the target and renames, so a reader never sees half a file.
bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm, int channels, int rate);

// Constant bit rate MP3 with a LAME info tag (encoder delay and padding), so a gapless
// decoder returns exactly the samples given and a looping track has no gap at its seam.
bool WriteMp3(const std::string& path, const std::vector<int16_t>& music, int channels, int rate,
              int kbps, bool loop);

} // namespace audio
