// WAV and MP3 writers for the audio build.
#include "encode.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace audio {
namespace {

// Low byte first, as WAV requires: 0x1234 becomes 34 12. Bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Copies exactly four characters without a terminator, so tag must have at least four.
void PutTag(std::vector<uint8_t>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

// Failure at any step leaves an existing target untouched and removes the temporary file if it was
// opened.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "audio: cannot write %s\n", tmp.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so the file is closed even after a short write; its
    // result matters because buffered bytes may only reach the disk here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "audio: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Both lengths count samples per channel. 1152 is the length of one MPEG-1 Layer III frame.
constexpr int LoopContextBefore = 2048;
constexpr int LoopContextAfter = 1152;

// CRC-16 (polynomial 0xA001, reflected), the checksum of the LAME tag.
uint16_t TagCrc(const uint8_t* data, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    }
    return crc;
}

// Adds extra samples to the encoder delay and padding stored in the LAME tag (12 bits each,
// 21 bytes after the "LAME" version string) and refreshes the tag's checksum (bytes 190-191,
// over the frame's first 190 bytes).
bool WidenTagTrim(uint8_t* frame, size_t size, int extraDelay, int extraPadding) {
    if (size < 192) return false;
    size_t at = 0;
    while (at + 4 <= 190 && std::memcmp(frame + at, "LAME", 4) != 0) ++at;
    // When no "LAME" is found the search stops at 187, and 187 + 24 exceeds 190, so this test
    // rejects that case too. The old checksum must match before anything is changed, which
    // confirms that the bytes are laid out as expected.
    if (at + 24 > 190 || TagCrc(frame, 190) != ((frame[190] << 8) | frame[191])) return false;
    uint8_t* d = frame + at + 21;
    // Two 12-bit values share three bytes. Bytes 24 03 E8 hold delay 0x240 (576) and padding 0x3E8
    // (1000); adding 2048 and 1152 gives 2624 and 2152, stored as A4 08 68.
    int delay = (d[0] << 4) | (d[1] >> 4);
    int padding = ((d[1] & 0x0F) << 8) | d[2];
    delay += extraDelay;
    padding += extraPadding;
    // 4095 is the largest 12-bit value. Returning before the first store leaves the frame as it
    // was.
    if (delay > 4095 || padding > 4095) return false;
    d[0] = static_cast<uint8_t>(delay >> 4);
    d[1] = static_cast<uint8_t>(((delay & 0x0F) << 4) | (padding >> 8));
    d[2] = static_cast<uint8_t>(padding & 0xFF);
    // Must follow the three stores above, which lie inside the bytes it covers. The result is
    // stored high byte first, the same order the check above reads.
    uint16_t crc = TagCrc(frame, 190);
    frame[190] = static_cast<uint8_t>(crc >> 8);
    frame[191] = static_cast<uint8_t>(crc & 0xFF);
    return true;
}

} // namespace

std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Clamping happens before the conversion, so loud samples flatten instead of wrapping. 1.0
        // maps to 32767 and -1.0 to -32767; only input below -1.0 reaches -32768.
        float v = std::clamp(samples[i] * 32767.0f, -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm, int channels, int rate) {
    std::vector<uint8_t> b;
    uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    b.reserve(44 + dataBytes);
    PutTag(b, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36. With 1000 samples the data is 2000 bytes, this field 2036 and
    // the whole file 2044.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1); // PCM
    Put16(b, static_cast<uint32_t>(channels));
    Put32(b, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per sample frame: 44100 Hz stereo gives 176400 and 4.
    Put32(b, static_cast<uint32_t>(rate * channels * 2));
    Put16(b, static_cast<uint32_t>(channels * 2));
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (int16_t s : pcm) Put16(b, static_cast<uint16_t>(s));
    return WriteWhole(path, b);
}

bool WriteMp3(const std::string& path, const std::vector<int16_t>& music, int channels, int rate,
              int kbps, bool loop) {
    // A loop is encoded with its own end before it and its start after it, so the coder sees
    // the music it will be joined to instead of silence; the info tag's delay and padding then
    // cut that context away again.
    const int frameCount = static_cast<int>(music.size()) / channels;
    // A loop shorter than the context lends only what it has: 1000 frames give 1000 before and
    // 1000 after.
    const int before = loop ? std::min(LoopContextBefore, frameCount) : 0;
    const int after = loop ? std::min(LoopContextAfter, frameCount) : 0;
    std::vector<int16_t> pcm;
    pcm.reserve(music.size() + static_cast<size_t>((before + after) * channels));
    // Offsets are multiplied by channels to stay on whole interleaved frames. A stereo loop of
    // 10000 frames becomes 4096 + 20000 + 2304 values.
    pcm.insert(pcm.end(), music.end() - before * channels, music.end());
    pcm.insert(pcm.end(), music.begin(), music.end());
    pcm.insert(pcm.end(), music.begin(), music.begin() + after * channels);
    lame_global_flags* gf = lame_init();
    if (gf == nullptr) return false;
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_num_channels(gf, channels);
    lame_set_mode(gf, channels == 2 ? JOINT_STEREO : MONO);
    lame_set_brate(gf, kbps);
    lame_set_VBR(gf, vbr_off);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 1);           // the info tag carries delay and padding
    lame_set_write_id3tag_automatic(gf, 0); // no ID3: the info frame is the first frame
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        std::fprintf(stderr, "audio: lame rejected the settings for %s\n", path.c_str());
        return false;
    }
    const int frames = static_cast<int>(pcm.size()) / channels;
    std::vector<uint8_t> out;
    const int chunk = 8192;
    // The worst case LAME documents for one call, 1.25 times the samples plus 7200 bytes: 17440
    // for a chunk of 8192.
    std::vector<uint8_t> buf(static_cast<size_t>(chunk * 5 / 4 + 7200));
    std::vector<short> left(chunk), right(chunk);
    for (int at = 0; at < frames; at += chunk) {
        int n = std::min(chunk, frames - at);
        for (int i = 0; i < n; ++i) {
            left[static_cast<size_t>(i)] =
                pcm[static_cast<size_t>(at + i) * static_cast<size_t>(channels)];
            // For mono, channels - 1 is 0, so both buffers receive the same sample.
            right[static_cast<size_t>(i)] =
                pcm[static_cast<size_t>(at + i) * static_cast<size_t>(channels) +
                    static_cast<size_t>(channels - 1)];
        }
        int got = lame_encode_buffer(gf, left.data(), right.data(), n, buf.data(),
                                     static_cast<int>(buf.size()));
        if (got < 0) {
            lame_close(gf);
            std::fprintf(stderr, "audio: lame failed on %s (%d)\n", path.c_str(), got);
            return false;
        }
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    // Drains the samples LAME still holds. It has to run before the tag frame is fetched, as the
    // tag describes the finished stream.
    int got = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
    if (got > 0) out.insert(out.end(), buf.begin(), buf.begin() + got);
    // The stream began with a placeholder frame; put the finished tag in its place.
    size_t tagBytes = lame_get_lametag_frame(gf, buf.data(), buf.size());
    // The tag is already copied into buf, so the encoder can go, and the returns below have
    // nothing left to release.
    lame_close(gf);
    // The tag is copied over the start of out, so it must exist and fit there.
    if (tagBytes == 0 || tagBytes > out.size()) {
        std::fprintf(stderr, "audio: no info tag for %s\n", path.c_str());
        return false;
    }
    // The same before and after counts that were added to pcm are added to the trim, so a gapless
    // decoder drops the borrowed context and returns frameCount frames.
    if (loop && !WidenTagTrim(buf.data(), tagBytes, before, after)) {
        std::fprintf(stderr, "audio: cannot adjust the info tag of %s\n", path.c_str());
        return false;
    }
    std::copy(buf.begin(), buf.begin() + static_cast<long>(tagBytes), out.begin());
    return WriteWhole(path, out);
}

} // namespace audio
