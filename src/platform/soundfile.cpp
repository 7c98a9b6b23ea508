// Reads the length and rate of WAV and MP3 files from their headers, without decoding: the
// headless backend (and a machine without a sound device) plays sounds on this virtual timing.
#include "platform/kit_internal.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include "platform/web_stand_ins.h"
#endif

namespace kit {
namespace {

// A window over the file, read through one fixed buffer.
struct Reader {
    int fd = -1;
    int64_t size = 0;
    int64_t windowStart = 0;
    int windowLength = 0;
    std::array<uint8_t, 65536> bytes;

    // Copies `count` bytes at `offset` into `out`; false past the end of the file.
    bool Read(int64_t offset, void* out, int count) {
        if (offset < 0 || offset + count > size) return false;
        if (offset < windowStart || offset + count > windowStart + windowLength) {
            ssize_t got = ::pread(fd, bytes.data(), bytes.size(), offset);
            if (got < count) return false;
            windowStart = offset;
            windowLength = static_cast<int>(got);
        }
        std::memcpy(out, bytes.data() + (offset - windowStart), static_cast<size_t>(count));
        return true;
    }
};

Reader reader;

uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool MeasureWav(Reader& r, int32_t* lengthMs, int32_t* rate) {
    uint8_t head[12];
    if (!r.Read(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        return false;
    }
    uint32_t byteRate = 0;
    int64_t offset = 12;
    uint8_t chunk[16];
    while (r.Read(offset, chunk, 8)) {
        uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || !r.Read(offset + 8, chunk, 16)) return false;
            *rate = static_cast<int32_t>(Le32(chunk + 4));
            byteRate = Le32(chunk + 8);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (byteRate == 0) return false;
            // A header promising more than the file holds is cut to what is there.
            int64_t bytes = std::min<int64_t>(size, r.size - (offset + 8));
            *lengthMs = static_cast<int32_t>(bytes * 1000 / byteRate);
            return true;
        }
        offset += 8 + size + (size & 1);
    }
    return false;
}

constexpr int16_t Bitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr int32_t SampleRates[3][3] = {
    {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

struct FrameHeader {
    int length;  // bytes
    int samples; // per channel
    int32_t rate;
    int sideInfoEnd; // offset of a Xing/Info tag inside the frame
};

bool ParseFrameHeader(const uint8_t* h, FrameHeader* out) {
    if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0) return false;
    int versionBits = (h[1] >> 3) & 3; // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    int layerBits = (h[1] >> 1) & 3;   // 1 layer III, 2 layer II, 3 layer I
    int bitrateIndex = h[2] >> 4;
    int rateIndex = (h[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3) {
        return false;
    }
    bool mpeg1 = versionBits == 3;
    int layer = 4 - layerBits;
    int padding = (h[2] >> 1) & 1;
    int32_t rate = SampleRates[mpeg1 ? 0 : versionBits == 2 ? 1 : 2][rateIndex];
    int32_t bitrate = Bitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
    if (layer == 1) {
        out->length = (12 * bitrate / rate + padding) * 4;
        out->samples = 384;
    } else if (layer == 2 || mpeg1) {
        out->length = 144 * bitrate / rate + padding;
        out->samples = 1152;
    } else {
        out->length = 72 * bitrate / rate + padding;
        out->samples = 576;
    }
    bool mono = (h[3] >> 6) == 3;
    int sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    out->sideInfoEnd = 4 + sideInfo + ((h[1] & 1) == 0 ? 2 : 0);
    out->rate = rate;
    return out->length > 4;
}

// Encoder delay plus padding from the LAME tag of an info frame (samples the decoder drops).
int TagTrim(Reader& r, int64_t frameOffset, int frameLength) {
    uint8_t bytes[192];
    int length = std::min(frameLength, static_cast<int>(sizeof bytes));
    if (!r.Read(frameOffset, bytes, length)) return 0;
    for (int at = 0; at + 24 <= length; ++at) {
        if (std::memcmp(bytes + at, "LAME", 4) != 0) continue;
        const uint8_t* d = bytes + at + 21;
        return ((d[0] << 4) | (d[1] >> 4)) + (((d[1] & 0x0f) << 8) | d[2]);
    }
    return 0;
}

bool MeasureMp3(Reader& r, int32_t* lengthMs, int32_t* rate) {
    int64_t offset = 0;
    uint8_t h[10];
    // ID3v2 tags in front of the audio.
    while (r.Read(offset, h, 10) && std::memcmp(h, "ID3", 3) == 0) {
        int64_t size =
            ((h[6] & 0x7f) << 21) | ((h[7] & 0x7f) << 14) | ((h[8] & 0x7f) << 7) | (h[9] & 0x7f);
        offset += 10 + size + ((h[5] & 0x10) != 0 ? 10 : 0);
    }
    double seconds = 0;
    int frames = 0;
    int trimSamples = 0;
    bool inSync = false;
    bool first = true;
    while (r.Read(offset, h, 4)) {
        FrameHeader frame{};
        bool valid = ParseFrameHeader(h, &frame);
        if (valid && !inSync) {
            // A header found by searching counts only when another follows it (or the file
            // ends with it): stray 0xFFE bytes in other data are not audio.
            uint8_t next[4];
            FrameHeader following{};
            valid = offset + frame.length == r.size ||
                    (r.Read(offset + frame.length, next, 4) && ParseFrameHeader(next, &following));
        }
        inSync = valid;
        if (!valid) {
            if (std::memcmp(h, "TAG", 3) == 0 && frames > 0) break; // ID3v1 at the end
            ++offset; // lost sync: look for the next frame
            continue;
        }
        uint8_t tag[4];
        // The encoder's Xing/Info frame carries no audio.
        bool info = first && r.Read(offset + frame.sideInfoEnd, tag, 4) &&
                    (std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0);
        first = false;
        if (info) trimSamples = TagTrim(r, offset, frame.length);
        if (!info) {
            seconds += static_cast<double>(frame.samples) / frame.rate;
            *rate = frame.rate;
            ++frames;
        }
        offset += frame.length;
    }
    if (frames == 0) return false;
    seconds -= static_cast<double>(trimSamples) / *rate;
    *lengthMs = static_cast<int32_t>(std::max(0.0, seconds) * 1000.0);
    return true;
}

} // namespace

bool MeasureSound(const char* nativePath, int32_t* lengthMs, int32_t* rate, bool* isMp3) {
    const char* why = "";
    reader.fd = OpenRegular(nativePath, &why);
#ifdef __EMSCRIPTEN__
    // Music is not in the page's first download: its measures come with the page.
    if (reader.fd < 0) return MeasureListedSound(nativePath, lengthMs, rate, isMp3);
#endif
    if (reader.fd < 0) return false;
    reader.size = ::lseek(reader.fd, 0, SEEK_END);
    reader.windowStart = 0;
    reader.windowLength = 0;
    *lengthMs = 0;
    *rate = 0;
    *isMp3 = false;
    bool ok = MeasureWav(reader, lengthMs, rate);
    if (!ok) {
        ok = MeasureMp3(reader, lengthMs, rate);
        *isMp3 = ok;
    }
    ::close(reader.fd);
    reader.fd = -1;
    return ok;
}

} // namespace kit
