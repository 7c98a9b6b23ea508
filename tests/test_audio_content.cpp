// The built sound effects and music: every file the game loads is there, well formed, audible
// and of a sensible length; effects sit in one loudness band, fade out and have no clicks; music
// loops decode gapless with a smooth seam; the audio build is repeatable byte for byte, quiet,
// and reports broken sources.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tools/content/audio/loudness.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::RunCommand;

// Checks the audio files that ship with the game, then runs the content compiler itself and checks
// what it produces. WAV bytes go through ParseWav into samples, which feed the peak, loudness and
// click checks. MP3 bytes go through ParseMp3, which counts frames and reads the encoder tag,
// while Decoder turns the same file into PCM, so the two sample counts can be held against each
// other. Decoded loops then go to MeasureSeam. The tests that run the compiler work in temporary
// folders from FreshDir, and the name tables below drive both the checks and the tiny source tree.
const fs::path GameDir = GRANDULO_GAME_DIR;
const fs::path SourceDir = GRANDULO_SOURCE_DIR;
const fs::path Contentc = GameDir / ".." / "tools" / "content" / "contentc";

// The count is part of the type: a name removed without lowering 31 still compiles and leaves a
// null pointer at the end, which the loops would then use as a string. The same table names the
// sources that WriteTinySources creates.
constexpr std::array<const char*, 31> Sounds = {
    "swing06_h.wav", "swing13.wav",  "hit_s09.wav", "hit_p00_a.wav", "hit_s06.wav", "gun23.wav",
    "gun25.wav",     "weapon00.wav", "power09.wav", "voice012.wav",  "bom01.wav",   "bom17_a.wav",
    "metal27_a.wav", "crash19.wav",  "gun14_a.wav", "bosu23_c.wav",  "goro05.wav",  "swing01.wav",
    "mizu01.wav",    "pi79.wav",     "mecha35.wav", "swing11.wav",   "fire01.wav",  "unari00.wav",
    "voice033.wav",  "swing17.wav",  "on01.wav",    "byoro09.wav",   "bell15a.wav", "bell03.wav",
    "coin03.wav"};

// The length limits are inclusive and apply to the length after encoder delay and padding are
// taken off. The loops flag decides whether the seam is measured and whether the tiny source gets
// "loop off" and a tail.
struct Track {
    const char* file;
    bool loops;
    double minSeconds, maxSeconds;
};
// A stage's area lasts one to two and a half minutes: its theme runs at least 90 s before it
// comes round again.
constexpr std::array<Track, 11> Tracks = {{{"tw022.mp3", true, 90, 120},
                                           {"tw068.mp3", true, 90, 120},
                                           {"tw013.mp3", true, 90, 120},
                                           {"tw036.mp3", true, 90, 120},
                                           {"tw051.mp3", true, 90, 120},
                                           {"tw014b.mp3", true, 90, 120},
                                           {"tw067.mp3", true, 45, 120},
                                           {"tw044.mp3", true, 45, 120},
                                           {"tw039.mp3", true, 45, 120},
                                           {"st013.mp3", false, 2, 8},
                                           {"ST009.mp3", false, 10, 25}}};

// Builds the value byte by byte, so neither alignment nor the host's byte order matters: 44 AC 00
// 00 gives 0xAC44, which is 44100. The top byte is widened to unsigned first, because shifting an
// int of 128 or more left by 24 would not fit a signed int.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// ok stays false until a data chunk has been read after a fmt chunk. The samples are read as
// 16-bit whatever bits says, so a caller must check format, channels and bits before trusting
// them.
struct Wav {
    bool ok = false;
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

// Walks the RIFF chunks from byte 12, after the RIFF and WAVE marks, and skips kinds it does not
// know. It only records the format fields; judging them is left to the tests.
Wav ParseWav(const std::vector<uint8_t>& b) {
    Wav w;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return w;
    bool haveFmt = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = Le32(&b[at + 4]);
        // Compared before the body is touched, so a chunk claiming more bytes than the file holds
        // ends the walk instead of reading past the buffer.
        if (at + 8 + size > b.size()) return w;
        const uint8_t* body = &b[at + 8];
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
            w.format = Le16(body);
            w.channels = Le16(body + 2);
            w.rate = static_cast<int>(Le32(body + 4));
            w.bits = Le16(body + 14);
            haveFmt = true;
        } else if (std::memcmp(&b[at], "data", 4) == 0 && haveFmt) {
            // The bound i + 1 < size leaves out a lone last byte, so each Le16 call has two bytes
            // to read.
            for (uint32_t i = 0; i + 1 < size; i += 2)
                w.samples.push_back(static_cast<int16_t>(Le16(body + i)));
            w.ok = true;
        }
        // RIFF chunks start on even offsets, and the pad byte is not counted in the size: a 5-byte
        // body moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return w;
}

// MPEG-1 Layer III frames, walked header by header.
struct Mp3 {
    bool ok = false;
    std::string error;
    int frames = 0; // audio frames, the info frame not counted
    int rate = 0, channels = 0;
    bool infoTag = false;
    // -1 means no LAME tag was found. The length test asserts on both values before it calls
    // Samples.
    int delay = -1, padding = -1;
    // A Layer III frame of MPEG-1 holds 1152 samples per channel, and the encoder's delay and
    // padding are no part of the music. For example, 78 frames with delay 576 and padding 1080
    // give 89856 - 1656 = 88200, exactly 2 s. With the -1 defaults the result would be two samples
    // too long.
    long Samples() const { return static_cast<long>(frames) * 1152 - delay - padding; }
};

Mp3 ParseMp3(const std::vector<uint8_t>& b) {
    // In kbit/s, indexed by the top four bits of the third header byte. Index 0 (free format) and
    // index 15 (not allowed) are both 0 here, so the check below rejects them before a frame size
    // is worked out.
    static const int bitrates[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                     112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    Mp3 m;
    size_t at = 0;
    // An ID3v2 tag stores its size with seven bits to a byte, not counting its own 10-byte header.
    // Size bytes 00 00 02 01 mean 2 * 128 + 1 = 257, so the first frame is looked for at byte 267.
    if (b.size() > 10 && std::memcmp(b.data(), "ID3", 3) == 0)
        at = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
    bool first = true;
    while (at + 4 <= b.size()) {
        const uint8_t* h = &b[at];
        // The mask drops the lowest bit, which only tells whether a checksum is present, so FA and
        // FB both pass. There is no search for the next sync: one wrong frame size makes the next
        // header fail, which is how damage in the middle of a file is noticed.
        if (h[0] != 0xFF || (h[1] & 0xFE) != 0xFA) { // sync, MPEG-1, Layer III
            m.error = "bad frame header at byte " + std::to_string(at);
            return m;
        }
        int bitrate = bitrates[h[2] >> 4], rate = rates[(h[2] >> 2) & 3];
        if (bitrate == 0 || rate == 0) {
            m.error = "bad bit rate or sample rate at byte " + std::to_string(at);
            return m;
        }
        // The division must round down, with the padding bit adding the odd byte: 128 kbit/s at
        // 44100 Hz gives 417 bytes, or 418 when the bit is set.
        size_t size = static_cast<size_t>(144 * bitrate * 1000 / rate + ((h[2] >> 1) & 1));
        if (at + size > b.size()) {
            m.error = "truncated frame at byte " + std::to_string(at);
            return m;
        }
        m.rate = rate;
        // Mode 3 is mono; the other three modes are kinds of stereo.
        m.channels = (h[3] >> 6) == 3 ? 1 : 2;
        if (first) {
            // The info tag sits after the header and the side information, whose length depends on
            // the channel count. The smallest frame the tables allow is 96 bytes (32 kbit/s at
            // 48000 Hz), so comparing four bytes here stays inside the frame already checked
            // above.
            size_t side = m.channels == 1 ? 17 : 32;
            const uint8_t* x = h + 4 + side;
            if (std::memcmp(x, "Info", 4) == 0 || std::memcmp(x, "Xing", 4) == 0) {
                m.infoTag = true;
                // The bound keeps the last byte read, k + 23, inside this frame.
                for (size_t k = 0; k + 24 < size; ++k) {
                    if (std::memcmp(h + k, "LAME", 4) == 0) {
                        const uint8_t* d = h + k + 21;
                        // Delay and padding are two 12-bit numbers packed into three bytes, 21
                        // bytes after the start of the LAME mark. Bytes 24 04 38 give a delay of
                        // 0x240 = 576 and a padding of 0x438 = 1080.
                        m.delay = (d[0] << 4) | (d[1] >> 4);
                        m.padding = ((d[1] & 0x0F) << 8) | d[2];
                        break;
                    }
                }
            } else {
                // Without a tag the first frame is ordinary audio and has to be counted.
                ++m.frames;
            }
            first = false;
        } else {
            ++m.frames;
        }
        at += size;
    }
    // The walk must end exactly on the last byte. One to three leftover bytes stop the loop
    // without an error text, so they get theirs on the next line; four or more are taken for a
    // header and fail above.
    m.ok = at == b.size() && m.frames > 0;
    if (!m.ok && m.error.empty()) m.error = "trailing bytes or no frames";
    return m;
}

// libmpg123 (what SDL_mixer decodes MP3 with) is loaded at run time when it is installed, to
// decode exactly as the game will hear it, gapless trimming included.
struct Decoder {
    // Null means the library cannot be used. Decode calls the function pointers without testing
    // them, so Available must be asked first.
    void* lib = nullptr;
    int (*init)() = nullptr;
    void* (*make)(const char*, int*) = nullptr;
    int (*formatNone)(void*) = nullptr;
    int (*format)(void*, long, int, int) = nullptr;
    int (*open)(void*, const char*) = nullptr;
    int (*read)(void*, void*, size_t, size_t*) = nullptr;
    int (*close)(void*) = nullptr;
    void (*destroy)(void*) = nullptr;

    Decoder() {
        lib = dlopen("libmpg123.so.0", RTLD_NOW);
        if (lib == nullptr) return;
        init = reinterpret_cast<int (*)()>(dlsym(lib, "mpg123_init"));
        make = reinterpret_cast<void* (*)(const char*, int*)>(dlsym(lib, "mpg123_new"));
        formatNone = reinterpret_cast<int (*)(void*)>(dlsym(lib, "mpg123_format_none"));
        format = reinterpret_cast<int (*)(void*, long, int, int)>(dlsym(lib, "mpg123_format"));
        open = reinterpret_cast<int (*)(void*, const char*)>(dlsym(lib, "mpg123_open"));
        read = reinterpret_cast<int (*)(void*, void*, size_t, size_t*)>(dlsym(lib, "mpg123_read"));
        close = reinterpret_cast<int (*)(void*)>(dlsym(lib, "mpg123_close"));
        destroy = reinterpret_cast<void (*)(void*)>(dlsym(lib, "mpg123_delete"));
        // One missing function makes the whole library count as absent. Setting lib back to null
        // also keeps the destructor from closing it a second time.
        if (!init || !make || !formatNone || !format || !open || !read || !close || !destroy) {
            dlclose(lib);
            lib = nullptr;
            return;
        }
        init();
    }
    ~Decoder() {
        if (lib != nullptr) dlclose(lib);
    }
    bool Available() const { return lib != nullptr; }

    // Interleaved stereo 16-bit at 44100 Hz.
    bool Decode(const fs::path& path, std::vector<int16_t>* out) {
        // The library's own constants, written out because its header is not included and the
        // tests therefore build without it.
        constexpr int Ok = 0, NewFormat = -11, Done = -12, Stereo = 2, Signed16 = 0xD0;
        int err = 0;
        void* h = make(nullptr, &err);
        if (h == nullptr) return false;
        // Clearing the list of output formats first leaves the next line's as the only one on
        // offer. MeasureSeam relies on it, as it takes its input for interleaved stereo.
        formatNone(h);
        format(h, 44100, Stereo, Signed16);
        if (open(h, path.c_str()) != Ok) {
            destroy(h);
            return false;
        }
        out->clear();
        std::vector<int16_t> buf(16384);
        bool ok = true;
        for (;;) {
            size_t done = 0;
            int r = read(h, buf.data(), buf.size() * 2, &done);
            // The samples are kept before the result is looked at, because a read can deliver data
            // together with Done or NewFormat. The library counts in bytes, hence done / 2.
            out->insert(out->end(), buf.begin(), buf.begin() + static_cast<long>(done / 2));
            if (r == Done) break;
            if (r != Ok && r != NewFormat) {
                ok = false;
                break;
            }
        }
        close(h);
        destroy(h);
        return ok;
    }
};

Decoder& Mpg123() {
    // Created on the first call and shared by the tests, so the library is loaded and initialised
    // once per run, and not at all when no test asks for it.
    static Decoder d;
    return d;
}

// How well the last samples lead into the first: the error of a straight-line prediction across
// the seam, against the same error everywhere inside the loop (both ways round).
struct Seam {
    // All three are in 16-bit sample units. error is the worst of four predictions, forwards and
    // backwards in each channel; p99 and p999 are the values that 99% and 99.9% of the errors
    // inside the loop stay at or below.
    double error = 0.0, p99 = 0.0, p999 = 0.0;
};

// Needs interleaved stereo of at least three frames: with none the wrap-around would divide by
// zero, and with fewer than three there would be no inner errors to rank. The prediction continues
// the line through two samples: after 10 and 20 it expects 30, so a 30 scores 0 and a drop to 0
// scores 30.
Seam MeasureSeam(const std::vector<int16_t>& s) {
    const long n = static_cast<long>(s.size() / 2);
    // Wraps the index round the loop, so frame -1 is the last one and frame n the first. The extra
    // + n is needed because % keeps the minus sign in C++.
    auto at = [&](long i, int c) {
        return static_cast<double>(s[static_cast<size_t>(((i % n + n) % n) * 2 + c)]);
    };
    std::vector<float> inside;
    inside.reserve(s.size());
    Seam seam;
    for (int c = 0; c < 2; ++c) {
        for (long i = 2; i < n; i += 3) { // every third sample is plenty for the spread
            // Neighbours in the same channel are two entries apart, so p[-2] and p[-4] are the one
            // and two frames before. Starting at i = 2 keeps them inside the vector.
            const int16_t* p = &s[static_cast<size_t>(i) * 2 + static_cast<size_t>(c)];
            inside.push_back(static_cast<float>(std::abs(2 * p[-2] - p[-4] - p[0])));
        }
        seam.error = std::max(seam.error, std::fabs(2 * at(-1, c) - at(-2, c) - at(0, c)));
        seam.error = std::max(seam.error, std::fabs(2 * at(0, c) - at(1, c) - at(-1, c)));
    }
    auto percentile = [&](size_t per1000) {
        // An index into the sorted order: 58800 errors at 990 per mille give entry 58212.
        // nth_element puts only that entry in its sorted place and shuffles the rest, which does
        // no harm since nothing later depends on their order.
        auto k = inside.begin() + static_cast<long>(inside.size() * per1000 / 1000);
        std::nth_element(inside.begin(), k, inside.end());
        return static_cast<double>(*k);
    };
    seam.p999 = percentile(999);
    seam.p99 = percentile(990);
    return seam;
}

fs::path FreshDir(const std::string& name) {
    // the process id keeps runs from several build folders apart
    fs::path dir =
        fs::temp_directory_path() / ("grandulo_audio_" + name + "_" + std::to_string(getpid()));
    // Leftovers under the same name go first, so stale output cannot pass for fresh. The caller
    // removes the folder at its end; a failed ASSERT returns before that and leaves the files
    // there to look at.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(AudioContent, EveryEffectIsShortAudiblePcm) {
    for (const char* name : Sounds) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadBytes(GameDir / "sound" / name);
        ASSERT_FALSE(bytes.empty()) << "missing or empty";
        Wav w = ParseWav(bytes);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.rate, 44100); // slot 9 plays voice012 at 35000 Hz: deeper, not chipmunk
        double seconds = static_cast<double>(w.samples.size()) / w.rate;
        EXPECT_GT(seconds, 0.02);
        EXPECT_LT(seconds, 3.0);
        int peak = 0;
        double sum = 0.0;
        for (int16_t v : w.samples) {
            // Widened to int before abs, since 32768, the size of the lowest sample, does not fit
            // in 16 bits. A sample at either end of the range therefore fails the clipping check.
            peak = std::max(peak, std::abs(static_cast<int>(v)));
            sum += v;
        }
        EXPECT_GT(peak, 32768 / 10) << "too quiet to hear";
        EXPECT_LT(peak, 32767) << "hard clipped";
        // A mean far from zero is an offset that would thump as the sound starts and stops; the
        // limit is about 327 of 32768.
        EXPECT_LT(std::fabs(sum / static_cast<double>(w.samples.size())), 0.01 * 32768) << "DC";
        // ends in silence, so no click when the sound stops
        EXPECT_LT(std::abs(static_cast<int>(w.samples.back())), 64);
    }
}

std::vector<float> EffectSamples(const char* name) {
    Wav w = ParseWav(ReadBytes(GameDir / "sound" / name));
    std::vector<float> out;
    // Dividing by 32768 maps the lowest sample to exactly -1. A file that fails to parse gives an
    // empty vector here, not an error.
    for (int16_t v : w.samples) out.push_back(static_cast<float>(v) / 32768.0f);
    return out;
}

double EffectLoudness(const char* name) {
    std::vector<float> x = EffectSamples(name);
    return audio::ShortLoudness(x.data(), static_cast<int>(x.size()), 44100);
}

TEST(AudioContent, LoudnessMeasureReadsKnownTones) {
    // a full-scale 997 Hz sine reads -3.01; a tone a quarter of the window long reads 6 dB less;
    // a 30 Hz rumble counts for little to the ear
    struct Case {
        double hz, amplitude, seconds, expected;
    };
    // The amplitude 0.1 is 20 dB down, which turns -3.01 into -23.01. The 0.05 s tone fills a
    // quarter of the window and loses another 6.02.
    const Case cases[] = {{997, 1.0, 1.0, -3.01},
                          {997, 0.1, 1.0, -23.01},
                          {997, 0.1, 0.05, -29.03},
                          {30, 0.1, 1.0, -30.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hz) + " Hz, " + std::to_string(c.seconds) + " s");
        std::vector<float> x(static_cast<size_t>(c.seconds * 44100));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float>(c.amplitude *
                                      std::sin(2.0 * 3.14159265358979 * c.hz * i / 44100.0));
        double got = audio::ShortLoudness(x.data(), static_cast<int>(x.size()), 44100);
        // For the rumble the expected value is only an upper limit. Without weighting for the ear
        // it would read -23.01 like the 997 Hz tone, so staying under -30 shows that the weighting
        // works.
        if (c.hz < 100) {
            EXPECT_LT(got, c.expected);
        } else {
            EXPECT_NEAR(got, c.expected, 0.1);
        }
    }
}

// Every effect is heard over the music and none drowns the others; the sounds of every fight
// (sword, blow, guard, the small blast of a kill, the coin, the volley) sit within 3 dB.
TEST(AudioContent, EffectsSitInOneLoudnessBand) {
    // Collected for the failure text of the spread check at the end, so that one failure shows
    // every effect's level.
    std::string table;
    for (const char* name : Sounds) {
        double l = EffectLoudness(name);
        table += std::string("  ") + name + " " + std::to_string(l) + "\n";
        EXPECT_GE(l, -19.0) << name << " is lost under the music";
        EXPECT_LE(l, -10.0) << name << " is louder than any effect should be";
    }
    const char* fight[] = {"swing06_h.wav", "hit_s06.wav", "metal27_a.wav",
                           "hit_s09.wav",   "coin03.wav",  "gun23.wav"};
    double lo = 0.0, hi = -200.0;
    for (const char* name : fight) {
        lo = std::min(lo, EffectLoudness(name));
        hi = std::max(hi, EffectLoudness(name));
    }
    EXPECT_LE(hi - lo, 3.0) << table;
}

// Energy above 7 kHz that leaps out of nothing once a sound has begun: per 2 ms frame, how far
// above the loudest frame of the 20 ms before it (in dB), and where.
struct Click {
    // jump keeps -100 when no frame was worth judging; at is the start of the frame in seconds.
    double jump = -100.0, at = 0.0;
};

Click FindClick(const std::vector<float>& x) {
    struct HighPass {
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        HighPass(double hz, double q) {
            double w = 2.0 * 3.14159265358979 * hz / 44100.0, c = std::cos(w);
            double alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
            // The three b terms add up to zero, so a constant offset is removed completely.
            // Dividing by a0 here lets Run leave it out.
            b0 = (1.0 + c) / 2.0 / a0;
            b1 = -(1.0 + c) / a0;
            b2 = b0;
            a1 = -2.0 * c / a0;
            a2 = (1.0 - alpha) / a0;
        }
        double Run(double v) {
            double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older value must be overwritten first; the other way round, both delays would
            // hold the same sample.
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    HighPass h1(7000.0, 0.5412), h2(7000.0, 1.3066); // fourth-order Butterworth
    constexpr int Frame = 88;
    // Only whole frames of 88 samples (just under 2 ms) count: 22050 samples make 250 frames and
    // the last 50 are ignored. A sound shorter than one frame yields none and keeps the default
    // result.
    std::vector<double> energy(x.size() / Frame, 0.0);
    double peak = 0.0;
    for (size_t i = 0; i < energy.size() * Frame; ++i) {
        double y = h2.Run(h1.Run(x[i]));
        energy[i / Frame] += y * y / Frame;
        peak = std::max(peak, static_cast<double>(std::fabs(x[i])));
    }
    Click worst;
    const double faint = 1e-5 * peak * peak; // -50 dB under the peak: too faint to matter
    // The first five frames, about 10 ms, are skipped because a sharp attack is part of the sound.
    for (size_t k = 5; k < energy.size(); ++k) {
        if (energy[k] < faint) continue;
        // A floor 80 dB under the peak stands in for silence, so a burst after true silence gets a
        // finite jump instead of a division by zero. A burst just at the faint limit then scores
        // 30 dB, well over the 12 dB the test allows.
        double before = 1e-8 * peak * peak;
        // Takes the loudest of up to ten earlier frames: frame 5 looks at 0 to 4, frame 12 at 2 to
        // 11. Using the loudest keeps a sound that already flickers from being reported.
        for (size_t j = k - std::min<size_t>(k, 10); j < k; ++j)
            before = std::max(before, energy[j]);
        double jump = 10.0 * std::log10(energy[k] / before);
        if (jump > worst.jump) worst = {jump, static_cast<double>(k * Frame) / 44100.0};
    }
    return worst;
}

TEST(AudioContent, EffectsFadeOutWithoutClicks) {
    // the click finder itself: a bell whose tone stops dead halfway is caught, the same bell
    // fading is not
    std::vector<float> cut(22050), faded(22050);
    for (size_t i = 0; i < cut.size(); ++i) {
        float tone = 0.5f * std::sin(2.0f * 3.14159265f * 660.0f * i / 44100.0f);
        // At sample 11000 the 660 Hz tone is far from a zero crossing, so stopping there leaves a
        // real step.
        cut[i] = i < 11000 ? tone : 0.0f;
        faded[i] = tone * (1.0f - static_cast<float>(i) / cut.size());
    }
    EXPECT_GT(FindClick(cut).jump, 12.0);
    EXPECT_LT(FindClick(faded).jump, 12.0);
    // a fire crackles on purpose
    const std::string crackles[] = {"fire01.wav"};
    for (const char* name : Sounds) {
        SCOPED_TRACE(name);
        std::vector<float> x = EffectSamples(name);
        // Also keeps x.size() - 441 below from wrapping round to a huge index.
        ASSERT_GT(x.size(), 441u);
        float peak = 0.0f;
        double tail = 0.0;
        for (float v : x) peak = std::max(peak, std::fabs(v));
        for (size_t i = x.size() - 441; i < x.size(); ++i) tail += x[i] * x[i] / 441.0;
        // The mean power of the last 441 samples must lie 40 dB under the peak: a peak of 0.5 (-6
        // dB) asks for less than -46 dB. The tiny addend keeps the logarithm finite when the tail
        // is pure zeros.
        EXPECT_LT(10.0 * std::log10(tail + 1e-12), 20.0 * std::log10(peak) - 40.0)
            << "the last 10 ms are not a fade but a cut";
        // Placed after the fade check, so a crackling sound is excused from the click search only.
        if (std::find(std::begin(crackles), std::end(crackles), name) != std::end(crackles))
            continue;
        Click c = FindClick(x);
        EXPECT_LT(c.jump, 12.0) << "a click at " << c.at << " s";
    }
}

TEST(AudioContent, EveryTrackIsWholeMp3OfItsLength) {
    for (const Track& t : Tracks) {
        SCOPED_TRACE(t.file);
        std::vector<uint8_t> bytes = ReadBytes(GameDir / "music" / t.file);
        ASSERT_FALSE(bytes.empty()) << "missing or empty";
        Mp3 m = ParseMp3(bytes);
        ASSERT_TRUE(m.ok) << m.error;
        EXPECT_EQ(m.rate, 44100);
        ASSERT_TRUE(m.infoTag) << "no Info/Xing frame";
        // Has to come before Samples is used, as a missing tag leaves -1 in both fields.
        ASSERT_GE(m.delay, 576) << "no LAME delay and padding";
        ASSERT_GE(m.padding, 0);
        double seconds = static_cast<double>(m.Samples()) / m.rate;
        EXPECT_GE(seconds, t.minSeconds);
        EXPECT_LE(seconds, t.maxSeconds);
    }
}

TEST(AudioContent, LoopsDecodeGaplessWithASmoothSeam) {
    if (!Mpg123().Available()) GTEST_SKIP() << "libmpg123 not installed";
    for (const Track& t : Tracks) {
        SCOPED_TRACE(t.file);
        std::vector<int16_t> pcm;
        ASSERT_TRUE(Mpg123().Decode(GameDir / "music" / t.file, &pcm));
        Mp3 m = ParseMp3(ReadBytes(GameDir / "music" / t.file));
        // the decoder trims exactly what the tag says: no silence added at either end
        EXPECT_EQ(static_cast<long>(pcm.size() / 2), m.Samples());
        if (!t.loops) continue;
        Seam s = MeasureSeam(pcm);
        // The join may be no rougher than the bends the music itself makes in its roughest
        // hundredth, so a lively track is allowed more than a calm one.
        EXPECT_LE(s.error, s.p99) << "seam " << s.error << " against " << s.p99 << " inside";
    }
}

TEST(AudioContent, RebuildingGivesTheSameBytes) {
    ASSERT_TRUE(fs::exists(Contentc)) << Contentc;
    fs::path out = FreshDir("rebuild");
    std::string log;
    ASSERT_EQ(RunCommand(Contentc.string() + " audio " + (SourceDir / "assets").string() + " " +
                             out.string(),
                         &log),
              0)
        << log;
    EXPECT_EQ(log.find(".wav"), std::string::npos) << "a normal build lists no levels:\n" << log;
    // The check for an empty file matters because two failed reads would otherwise compare as
    // equal. It uses EXPECT, so one run names every file that differs.
    auto same = [&](const char* folder, const char* name) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> a = ReadBytes(GameDir / folder / name);
        std::vector<uint8_t> b = ReadBytes(out / folder / name);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "differs from the build's copy";
    };
    for (const char* name : Sounds) same("sound", name);
    for (const Track& t : Tracks) same("music", t.file);
    fs::remove_all(out);
}

// A tiny but complete source tree: one blip per effect, one bar per track.
void WriteTinySources(const fs::path& assets) {
    fs::create_directories(assets / "sound");
    fs::create_directories(assets / "music");
    // A source shares its output's stem, letter case included: swing06_h.wav comes from
    // swing06_h.sfx and ST009.mp3 from ST009.mml. Each stream closes within its own statement or
    // loop pass, so the text is on disk before the compiler runs.
    for (const char* name : Sounds) {
        std::ofstream(assets / "sound" / (fs::path(name).stem().string() + ".sfx"))
            << "layer wave=triangle freq=440 env=0.002,0.05,0,0.02 len=0.05\n";
    }
    for (const Track& t : Tracks) {
        std::ofstream f(assets / "music" / (fs::path(t.file).stem().string() + ".mml"));
        // a smooth sustained tone: any join at the seam would show at once
        f << "tempo 120\n"
          << (t.loops ? "" : "loop off\ntail 0.5\n")
          << "inst tone wave=sine env=0.01,0.1,0.8,0.05 vol=0.4\n"
          << "inst low  wave=triangle env=0.01,0.1,0.8,0.05 vol=0.3 lp=800\n"
          << "voice a @tone o4 q8 l4 c e g e\n"
          << "voice b @low o2 q8 c2 g2\n";
    }
}

TEST(AudioContent, KnownLoopComesBackSampleExact) {
    fs::path root = FreshDir("tiny");
    WriteTinySources(root / "assets");
    std::string log;
    ASSERT_EQ(RunCommand(Contentc.string() + " audio " + (root / "assets").string() + " " +
                             (root / "game").string() + " --levels",
                         &log),
              0)
        << log;
    // asked for, the levels of every file are listed
    EXPECT_NE(log.find("sound/coin03.wav"), std::string::npos) << log;
    EXPECT_NE(log.find("loud"), std::string::npos) << log;
    EXPECT_NE(log.find("music/tw022.mp3"), std::string::npos) << log;
    // one bar at 120 bpm is exactly 2 s; a jingle adds its 0.5 s tail
    Mp3 loop = ParseMp3(ReadBytes(root / "game" / "music" / "tw022.mp3"));
    Mp3 jingle = ParseMp3(ReadBytes(root / "game" / "music" / "st013.mp3"));
    ASSERT_TRUE(loop.ok && jingle.ok);
    EXPECT_EQ(loop.Samples(), 88200);
    EXPECT_EQ(jingle.Samples(), 88200 + 22050);
    if (Mpg123().Available()) {
        std::vector<int16_t> pcm;
        ASSERT_TRUE(Mpg123().Decode(root / "game" / "music" / "tw022.mp3", &pcm));
        ASSERT_EQ(pcm.size(), 88200u * 2);
        Seam s = MeasureSeam(pcm);
        // A smooth tone bends so little that its own percentile can be tiny, so the limit never
        // drops below 40 units, about 0.1% of full scale.
        EXPECT_LE(s.error, std::max(s.p999, 40.0)) << "seam " << s.error;
    }
    fs::remove_all(root);
}

TEST(AudioContent, BrokenSourcesAreReported) {
    // A null text means the source is deleted instead of replaced. message needs to be only a part
    // of the log.
    struct Case {
        const char* file;
        const char* text;
        const char* message;
    };
    // Each case spoils one file in a tree that otherwise builds, so the failure can be traced to
    // that file. The nested repeats ask for 200 * 200 * 200 = 8,000,000 copies of a note from a
    // few characters, which the size limit has to stop.
    const Case cases[] = {
        {"sound/on01.sfx", "layer wave=sine freq=440 loud=3\n", "unknown key 'loud'"},
        {"sound/on01.sfx", "layer wave=noise len=0.1\n", "a layer needs freq="},
        {"sound/on01.sfx", "peak 0.5\n", "no layer"},
        {"sound/on01.sfx", "loud 3\nlayer wave=sine freq=440\n", "loud must be in (-60, 0)"},
        {"sound/on01.sfx", "loud -2\npeak 0.3\nlayer wave=sine freq=440 len=0.3\n", "reaches only"},
        {"sound/on01.sfx", "layer wave=kazoo freq=440\n", "unknown wave 'kazoo'"},
        {"music/tw022.mml", "inst a wave=sine\nvoice x @a c4\nvoice y @a c2\n",
         "voices differ in length"},
        {"music/tw022.mml", "inst a wave=sine\nvoice x @a $nope\n", "unknown macro $nope"},
        {"music/tw022.mml", "inst a wave=sine\nvoice x @a [c d\n", "'[' without ']'"},
        {"music/tw022.mml", "inst a wave=sine\nvoice x @a c4 h4\n", "unexpected 'h'"},
        {"music/tw022.mml", "inst a wave=sine\nvoice x c4\n", "before any @instrument"},
        {"music/tw022.mml", "inst a wave=sine\nvoice x @a l7 c\n", "does not divide"},
        {"sound/on01.sfx", "layer wave=sine freq=440 len=1e5\n", "longer than ten seconds"},
        {"sound/on01.sfx", "layer wave=sine freq=440 at=-1\n", "at= must not be negative"},
        {"sound/on01.sfx", "layer wave=sine freq=440 len=nan\n", "bad number"},
        {"sound/on01.sfx", "layer wave=noise freq=44100 len=0.1 bp=0,0,0.1,1.6\n",
         "'bp' frequencies must be above 0"},
        {"music/tw022.mml", "inst a wave=sine\nvoice x @a [[[c1]200]200]200\n", "more than 4 MB"},
        {"music/tw022.mml", "inst a wave=sine\nvoice x @a [c1]999\n", "repeat count"},
        {"music/st013.mml", nullptr, "no source for st013.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + (c.text ? c.text : "(removed)"));
        // Made anew for each case, so the file spoiled by the previous one cannot cause this one's
        // failure.
        fs::path root = FreshDir("broken");
        WriteTinySources(root / "assets");
        if (c.text != nullptr) {
            std::ofstream(root / "assets" / c.file) << c.text;
        } else {
            fs::remove(root / "assets" / c.file);
        }
        std::string log;
        EXPECT_NE(RunCommand(Contentc.string() + " audio " + (root / "assets").string() + " " +
                                 (root / "game").string(),
                             &log),
                  0);
        // The exit status alone would not do: the message shows that the compiler failed for the
        // intended reason.
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        fs::remove_all(root);
    }
}

} // namespace
