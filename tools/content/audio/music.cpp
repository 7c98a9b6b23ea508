// Music: an MML-like note language rendered by the synthesizer and encoded to MP3.
//
// A looping track is rendered into a ring exactly one loop long: notes and echoes running past
// the end sound over the beginning, so the last sample leads into the first without a seam.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "encode.h"
#include "exact_math.h"
#include "source.h"
#include "synth.h"

namespace audio {
namespace {

// 384 is 128 times 3, so both halved and triplet lengths come out as whole ticks: a 16th is 24, a
// 12th is 32. A length of 5 does not divide it, and ReadLength refuses it.
constexpr int WholeTicks = 384; // a whole note; a quarter is 96

// One note or chord on the tick grid. ticks is the full written length, which moves the voice on,
// and gateTicks is the part for which the note is held. instrument indexes Song::patches, and only
// the first chord entries of freq are filled.
struct Event {
    int tick = 0;
    int ticks = 0;
    int gateTicks = 0;
    int instrument = 0;
    float velocity = 1.0f;
    int chord = 0;
    float freq[4] = {};
};

struct Song {
    int tempo = 120;
    bool loop = true;
    float tail = 2.0f;
    float level = -16.0f; // target RMS in dBFS
    // echoBeats is counted in quarter notes, so the delay follows the tempo; at 0 RenderVoices
    // skips the echo.
    float echoBeats = 0.0f, echoFeedback = 0.0f, echoWet = 0.0f, echoDamp = 3000.0f;
    // Runs parallel to patches: entry k names patch k, so the two must grow together.
    std::vector<std::string> instNames;
    std::vector<Patch> patches;
    std::map<std::string, std::string> macros;
    std::vector<std::pair<std::string, std::string>> voices;
};

// The cast matters because isalnum is undefined for the negative values a plain char may hold.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Replaces $name by its macro's text, then unrolls [ ... ]n repeats (':' inside a repeat marks
// where the last pass stops).
bool Expand(const Song& song, const std::string& in, int depth, std::string* out,
            std::string* error) {
    // This also stops a macro that names itself, directly or through another one, which would
    // otherwise recurse without end.
    if (depth > 8) {
        *error = "macros nested too deep";
        return false;
    }
    std::string text;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '$') {
            text += in[i];
            continue;
        }
        size_t j = i + 1;
        while (j < in.size() && IsNameChar(in[j])) ++j;
        std::string name = in.substr(i + 1, j - i - 1);
        auto it = song.macros.find(name);
        if (it == song.macros.end()) {
            *error = "unknown macro $" + name;
            return false;
        }
        std::string inner;
        // The recursive call unrolls the macro's repeats too, so a macro must balance its own
        // brackets; it cannot open a repeat that the voice closes.
        if (!Expand(song, it->second, depth + 1, &inner, error)) return false;
        // The spaces keep the macro's text from fusing with its neighbours: a macro holding "8"
        // placed right after "c" does not turn into "c8".
        text += " " + inner + " ";
        // The loop's own ++i then lands on the first character after the name.
        i = j - 1;
    }
    // repeats, innermost first
    for (;;) {
        size_t close = text.find(']');
        if (close == std::string::npos) break;
        // The first ']' and the nearest '[' before it form an innermost pair, so the body between
        // them holds no brackets. In "[[a]2 b]3" the "[a]2" goes first, and the next pass finds
        // the outer pair.
        size_t open = text.rfind('[', close);
        if (open == std::string::npos) {
            *error = "']' without '['";
            return false;
        }
        size_t j = close + 1;
        // "[c]" without a number plays twice. The cap at 10000 keeps a long run of digits from
        // overflowing, and such a count is still refused by the range check.
        int count = 2;
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            count = 0;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
                count = std::min(count * 10 + (text[j++] - '0'), 10000);
        }
        if (count < 1 || count > 256) {
            *error = "a repeat count must be 1..256";
            return false;
        }
        std::string body = text.substr(open + 1, close - open - 1);
        // Inner repeats have already been unrolled and their ':' used up, so a ':' found here
        // belongs to this repeat. "[c:d]3" becomes "c d c d c": two whole passes with the mark
        // blanked, then a last one cut before it.
        size_t colon = body.find(':');
        std::string unrolled;
        for (int k = 0; k < count; ++k) {
            if (k == count - 1 && colon != std::string::npos) {
                unrolled += " " + body.substr(0, colon) + " ";
            } else {
                std::string whole = body;
                if (colon != std::string::npos) whole[colon] = ' ';
                unrolled += " " + whole + " ";
            }
        }
        text = text.substr(0, open) + unrolled + text.substr(j);
        // Nested repeats multiply, so the size is checked after each unrolling: "[[[c]256]256]256"
        // would ask for more than 16 million notes.
        if (text.size() > (1u << 22)) {
            *error = "the voice unrolls to more than 4 MB of notes";
            return false;
        }
    }
    // The loop ended because no ']' is left, so a '[' still here has no partner.
    if (text.find('[') != std::string::npos) {
        *error = "'[' without ']'";
        return false;
    }
    *out = text;
    return true;
}

// Reads an optionally signed number at *i and moves *i past it. Without a digit it returns the
// fallback and leaves *i alone, so a lone sign is not consumed. The value is capped at 100000 to
// keep the sum from overflowing.
int ReadInt(const std::string& s, size_t* i, int fallback) {
    size_t j = *i;
    bool negative = false;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) negative = s[j++] == '-';
    if (j >= s.size() || !std::isdigit(static_cast<unsigned char>(s[j]))) return fallback;
    int v = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
        v = std::min(v * 10 + (s[j++] - '0'), 100000);
    *i = j;
    return negative ? -v : v;
}

// A length like "8", "4.", "16" or nothing (the default), then "^len" ties.
bool ReadLength(const std::string& s, size_t* i, int fallback, int* ticks, std::string* error) {
    // 0 stands for "no number written", which leaves the caller's default in t.
    int n = ReadInt(s, i, 0);
    int t = fallback;
    if (n > 0) {
        if (WholeTicks % n != 0) {
            *error = "length " + std::to_string(n) + " does not divide a whole note";
            return false;
        }
        t = WholeTicks / n;
    }
    // Each dot adds half of what the one before added: "4." is 96 + 48 = 144 ticks, "4.." is 168.
    // Dots work on the default too, so after l8 a plain "c." lasts 48 + 24 = 72.
    int add = t / 2;
    while (*i < s.size() && s[*i] == '.') {
        t += add;
        add /= 2;
        ++*i;
    }
    while (*i < s.size() && s[*i] == '^') {
        ++*i;
        int tied = 0;
        // The recursion gives the tied part its own dots and takes any further ties: "4^8." is 96
        // + 72 = 168 ticks. A '^' with no number adds the default length.
        if (!ReadLength(s, i, fallback, &tied, error)) return false;
        t += tied;
    }
    *ticks = t;
    return true;
}

// c must be 'a'..'g', since it indexes the table unchecked; Step and Chord test it before they
// call Pitch. Octaves start at c, which is why a and b have the highest values.
int Semitone(char c) {
    static const int table[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    return table[c - 'a'];
}

// Octave 4 with a (9) gives 12 * 5 + 9 = 69, exactly 440 Hz; c in the same octave is 60, nine
// semitones lower, about 261.6 Hz.
float NoteFreq(int octave, int semitone, int transpose) {
    int midi = 12 * (octave + 1) + semitone + transpose;
    return 440.0f * exact::Exp2f(static_cast<float>(midi - 69) / 12.0f);
}

// Reads one voice's note text, a command at a time, into note events.
struct VoiceReader {
    // ParseVoice fills the first four members by position, so their order matters. The song and
    // the text are only borrowed and must outlive the reader.
    const Song& song;
    const std::string& text;
    std::vector<Event>* events;
    std::string* error;
    // What a voice starts with: octave 4, eighth notes (48 ticks), notes held for 7/8 of their
    // length and no instrument. inst stays -1 until an '@', and AddNote refuses a note before
    // that.
    int tick = 0, octave = 4, length = WholeTicks / 8, gate = 7, transpose = 0, inst = -1;
    float velocity = 12.0f / 15.0f;
    size_t i = 0;

    // Returns false so that a caller can record the message and give up in one expression.
    bool Fail(const std::string& why) {
        *error = why;
        return false;
    }

    // The search does not stop at the first match, so when a name is defined twice the later patch
    // wins, and for the whole song, since voices are parsed after every line has been read.
    int InstrumentNamed(const std::string& name) const {
        int found = -1;
        for (size_t k = 0; k < song.instNames.size(); ++k)
            if (song.instNames[k] == name) found = static_cast<int>(k);
        return found;
    }

    // Writes the event at the current tick and then moves the voice on by the full length,
    // whatever the gate. freqs must hold at least chord values, and chord may not exceed the four
    // that Event can take.
    bool AddNote(int chord, const float* freqs, int ticks, int instrument) {
        if (instrument < 0) return Fail("a note before any @instrument");
        Event e;
        e.tick = tick;
        e.ticks = ticks;
        // A quarter at the default gate is held for 96 * 7 / 8 = 84 ticks. Very short notes would
        // round down to 0, hence the minimum of 1.
        e.gateTicks = std::max(ticks * gate / 8, 1);
        e.instrument = instrument;
        e.velocity = velocity;
        e.chord = chord;
        for (int k = 0; k < chord; ++k) e.freq[k] = freqs[k];
        events->push_back(e);
        tick += ticks;
        return true;
    }

    // Reads a letter and any number of accidentals, leaving i at the length. The octave is a
    // parameter so that Chord can pass its own. A sharpened b gives 12, which runs on correctly
    // into the next octave's c.
    float Pitch(int oct) {
        int semi = Semitone(text[i++]);
        while (i < text.size() && (text[i] == '+' || text[i] == '#' || text[i] == '-'))
            semi += text[i++] == '-' ? -1 : 1;
        return NoteFreq(oct, semi, transpose);
    }

    bool Length(int* ticks) { return ReadLength(text, &i, length, ticks, error); }

    bool Note() {
        float f = Pitch(octave);
        int ticks = 0;
        // The order matters: Length moves i and sets ticks, and && makes sure that has happened
        // before AddNote is given the value.
        return Length(&ticks) && AddNote(1, &f, ticks, inst);
    }

    // ( notes ) length: up to four notes sounding together.
    bool Chord() {
        ++i;
        float freqs[4];
        // oct is a copy, so '>' and '<' inside the brackets do not outlast the chord: after "(c e
        // g >c)4" the voice is back in its old octave.
        int chord = 0, oct = octave;
        while (i < text.size() && text[i] != ')') {
            char d = text[i];
            if (d >= 'a' && d <= 'g') {
                // Checked before the write, because freqs here and Event::freq both have room for
                // four.
                if (chord == 4) return Fail("a chord holds at most four notes");
                freqs[chord++] = Pitch(oct);
            } else if (d == '>' || d == '<') {
                oct += d == '>' ? 1 : -1;
                ++i;
            } else if (std::isspace(static_cast<unsigned char>(d))) {
                ++i;
            } else {
                return Fail(std::string("unexpected '") + d + "' in a chord");
            }
        }
        if (i >= text.size() || chord == 0) return Fail("unfinished or empty chord");
        ++i;
        // "$chord 2": a chord from a macro takes its length after a space
        while (i < text.size() && text[i] == ' ') ++i;
        int ticks = 0;
        return Length(&ticks) && AddNote(chord, freqs, ticks, inst);
    }

    // The capital letter is itself the patch's name. The patch goes straight to AddNote without
    // touching inst, so melodic notes after a drum keep their @instrument.
    bool Drum() {
        std::string name(1, text[i++]);
        int drum = InstrumentNamed(name);
        if (drum < 0) return Fail("unknown drum " + name);
        int ticks = 0;
        float f = 440.0f;
        return Length(&ticks) && AddNote(1, &f, ticks, drum);
    }

    // Takes the longest run of name characters after '@', so a note that follows directly needs a
    // space: "@lead c", not "@leadc".
    bool Instrument() {
        size_t j = ++i;
        while (j < text.size() && IsNameChar(text[j])) ++j;
        std::string name = text.substr(i, j - i);
        i = j;
        inst = InstrumentNamed(name);
        return inst >= 0 || Fail("unknown instrument @" + name);
    }

    // r o > < l v q _: a rest or a setting for the notes after it.
    bool Setting(char c) {
        // Characters that no other command claims also end up here, such as a digit after a space
        // or a stray ']', and fail in the default case.
        ++i;
        int ticks = 0;
        switch (c) {
        case 'r':
            if (!Length(&ticks)) return false;
            // A rest adds no event; it only moves the voice on.
            tick += ticks;
            return true;
        case 'o': octave = ReadInt(text, &i, octave); return true;
        case '>': octave += 1; return true;
        case '<': octave -= 1; return true;
        // The current length is both fallback and target, so "l." turns a default of 48 ticks into
        // 72.
        case 'l': return ReadLength(text, &i, length, &length, error);
        case 'v':
            // v0..v15 maps to 0..1; larger or negative numbers are clamped, and a bare v goes back
            // to 12, the starting value.
            velocity = static_cast<float>(std::clamp(ReadInt(text, &i, 12), 0, 15)) / 15.0f;
            return true;
        case 'q': gate = std::clamp(ReadInt(text, &i, 7), 1, 8); return true;
        // Semitones added to every later pitch: "_-12" plays an octave lower, and a bare '_'
        // returns to no shift.
        case '_': transpose = ReadInt(text, &i, 0); return true;
        default: return Fail(std::string("unexpected '") + c + "'");
        }
    }

    // Runs the one command at i, which must be inside the text. Every branch that succeeds
    // consumes at least one character, and the loop in ParseVoice depends on that to end. The bar
    // sign '|' is skipped like a space, so it does not check the length of a bar.
    bool Step() {
        char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '|') {
            ++i;
            return true;
        }
        if (c >= 'a' && c <= 'g') return Note();
        if (c == '(') return Chord();
        if (c >= 'A' && c <= 'Z') return Drum();
        if (c == '@') return Instrument();
        return Setting(c);
    }
};

// Each voice gets a fresh reader, so it starts at tick 0 and inherits no settings from the voice
// before. Events are appended to the shared list and so stay grouped by voice, not sorted by time.
bool ParseVoice(const Song& song, const std::string& text, std::vector<Event>* events,
                int* totalTicks, std::string* error) {
    VoiceReader reader{song, text, events, error};
    while (reader.i < text.size())
        if (!reader.Step()) return false;
    *totalTicks = reader.tick;
    return true;
}

// An inst or drum line: a named patch.
std::string TakeInstrument(const Directive& d, const std::string& name, const std::string& body,
                           Song* song) {
    // Drum reads exactly one capital from the note text, so a longer name could not be reached.
    // Instruments start with a small letter, which keeps the two kinds apart in the one list they
    // share.
    if (d.keyword == "drum" && (name.size() != 1 || name[0] < 'A' || name[0] > 'Z'))
        return "a drum is named by one capital letter";
    if (d.keyword == "inst" && (name.empty() || !std::islower(name[0])))
        return "an instrument name starts with a small letter";
    Patch p;
    std::string message;
    if (!ParsePatch(body, &p, &message)) return message;
    // A drum command carries no pitch, so the patch has to bring its own.
    if (d.keyword == "drum" && p.fixedFreq <= 0.0f) return "a drum needs freq=";
    song->instNames.push_back(name);
    song->patches.push_back(p);
    return "";
}

// One directive of a song; "" when taken, else why not.
std::string TakeSongLine(const Directive& d, Song* song) {
    std::string name, body;
    size_t space = d.rest.find(' ');
    // Without a space find gives npos, and the whole rest becomes the name with an empty body.
    name = d.rest.substr(0, space);
    if (space != std::string::npos) body = d.rest.substr(space + 1);
    if (d.keyword == "title") return "";
    if (d.keyword == "tempo") {
        // Text that is not a number reads as 0 and is refused by the range check.
        song->tempo = std::atoi(d.rest.c_str());
        return song->tempo < 30 || song->tempo > 300 ? "tempo out of 30..300" : "";
    }
    if (d.keyword == "loop") {
        song->loop = d.rest != "off";
    } else if (d.keyword == "tail") {
        // The limit of 30 seconds is counted on in BuildTrack's longest allowed length.
        song->tail = std::clamp(std::strtof(d.rest.c_str(), nullptr), 0.0f, 30.0f);
    } else if (d.keyword == "level") {
        song->level = std::strtof(d.rest.c_str(), nullptr);
    } else if (d.keyword == "echo") {
        // Three values are enough; without the fourth, echoDamp keeps its default of 3000.
        if (std::sscanf(d.rest.c_str(), "%f %f %f %f", &song->echoBeats, &song->echoFeedback,
                        &song->echoWet, &song->echoDamp) < 3 ||
            song->echoFeedback >= 0.95f)
            return "echo beats feedback wet [damp]";
    } else if (d.keyword == "inst" || d.keyword == "drum") {
        return TakeInstrument(d, name, body, song);
    } else if (d.keyword == "macro") {
        // Macros are expanded only after all lines are read, so one may be defined below the voice
        // that uses it; a second definition replaces the first.
        song->macros[name] = body;
    } else if (d.keyword == "voice") {
        // Two voice lines with the same name stay two voices and sound together.
        song->voices.emplace_back(name, body);
    } else {
        return "unknown keyword '" + d.keyword + "'";
    }
    return "";
}

bool ParseSong(const std::string& source, const std::vector<Directive>& lines, Song* song,
               std::string* error) {
    for (const Directive& d : lines) {
        std::string why = TakeSongLine(d, song);
        if (!why.empty()) {
            *error = source + ":" + std::to_string(d.line) + ": " + why;
            return false;
        }
    }
    if (song->voices.empty()) {
        *error = source + ": no voice";
        return false;
    }
    return true;
}

// At tempo 120 a quarter (96 ticks) is half a second of samples. Positions are worked out from the
// song's start, not by adding up rounded lengths, so voices cannot drift apart. The 64-bit product
// leaves room for long songs.
int64_t TickSample(int tick, int tempo) {
    return static_cast<int64_t>(tick) * SampleRate * 60 / (static_cast<int64_t>(tempo) * 96);
}

// Every voice unrolled into note events; the song's length in ticks.
bool Timeline(const std::string& source, const Song& song, std::vector<Event>* events,
              int* songTicks, std::string* summary) {
    *songTicks = -1;
    std::string lengths;
    bool uneven = false;
    for (const auto& [name, body] : song.voices) {
        std::string text, error;
        int ticks = 0;
        if (!Expand(song, body, 0, &text, &error) ||
            !ParseVoice(song, text, events, &ticks, &error)) {
            *summary = source + ": voice " + name + ": " + error;
            return false;
        }
        char bars[64];
        // A bar here is a whole note, 384 ticks, so a voice of 1536 ticks is listed as 4.00.
        std::snprintf(bars, sizeof bars, " %s=%.2f", name.c_str(),
                      static_cast<double>(ticks) / WholeTicks);
        lengths += bars;
        if (*songTicks >= 0 && ticks != *songTicks) uneven = true;
        *songTicks = std::max(*songTicks, ticks);
    }
    // A loop repeats all voices together, so a shorter one would leave a hole at each pass.
    // Without a loop the longest voice sets the song's length and the others may end early.
    if (uneven && song.loop) {
        *summary = source + ": voices differ in length (bars):" + lengths;
        return false;
    }
    return true;
}

// The notes and the echo into the stereo buffers (a ring for a looping track).
void RenderVoices(const Song& song, const std::vector<Event>& events, int loopLength,
                  std::vector<float>& left, std::vector<float>& right) {
    const int length = static_cast<int>(left.size());
    // The echo's input is gathered apart from the dry sound. Mix points into these vectors, so
    // they must not be resized while notes are rendered.
    std::vector<float> sendL(left.size()), sendR(left.size());
    Mix mix{left.data(), right.data(), sendL.data(), sendR.data(), length, song.loop};
    for (const Event& e : events) {
        const Patch& p = song.patches[static_cast<size_t>(e.instrument)];
        NoteOn n;
        n.start = static_cast<int>(TickSample(e.tick, song.tempo));
        // The gate is the difference of two absolute positions. At q8 a note therefore ends on the
        // very sample where the next one starts, with no gap from rounding.
        n.gate = static_cast<int>(TickSample(e.tick + e.gateTicks, song.tempo)) - n.start;
        n.chord = e.chord;
        n.velocity = e.velocity;
        for (int k = 0; k < 4; ++k) n.freq[k] = e.freq[k];
        // A note longer than the loop would overlap itself in the ring.
        if (song.loop && NoteSamples(p, n.gate) >= loopLength) n.gate = loopLength / 2;
        RenderNote(p, n, mix);
    }
    // This comes after all notes because the echo works on the finished send buffers. A delay of
    // 0.75 beats at tempo 120 is 0.75 * 60 / 120 = 0.375 s.
    if (song.echoBeats > 0.0f)
        ApplyEcho(
            sendL.data(), sendR.data(), left.data(), right.data(), length,
            static_cast<int>(song.echoBeats * 60.0f / static_cast<float>(song.tempo) * SampleRate),
            song.echoFeedback, song.echoWet, song.echoDamp, song.loop);
}

// Centre the wave: a loop loses its mean exactly, a jingle goes through a gentle high pass.
void Centre(bool loop, std::vector<float>& channel) {
    const int length = static_cast<int>(channel.size());
    float* ch = channel.data();
    // Taking the same mean from every sample leaves the step from last to first unchanged. The
    // filter below starts from zero state and would treat the beginning unlike the end, opening a
    // seam. The sum is a double because a float would lose precision over so many samples.
    if (loop) {
        double sum = 0.0;
        for (int i = 0; i < length; ++i) sum += ch[i];
        float mean = static_cast<float>(sum / length);
        for (int i = 0; i < length; ++i) ch[i] -= mean;
        return;
    }
    float hpX = 0.0f, hpY = 0.0f;
    // The coefficient of a one-pole high pass at 15 Hz; hpX and hpY hold the previous input and
    // output, so a constant offset decays towards zero.
    const float a = 1.0f / (1.0f + 2.0f * 3.14159265f * 15.0f / SampleRate);
    for (int i = 0; i < length; ++i) {
        float y = a * (hpY + ch[i] - hpX);
        hpX = ch[i];
        hpY = y;
        ch[i] = y;
    }
}

// Loudness to the target, but never driving peaks far into the soft clip; interleaved, a
// jingle's last 10 ms faded out.
bool LevelStereo(const std::string& source, const Song& song, const std::vector<float>& left,
                 const std::vector<float>& right, std::vector<float>* stereo,
                 std::string* summary) {
    const int length = static_cast<int>(left.size());
    Levels l0 = Measure(left.data(), length, 1), r0 = Measure(right.data(), length, 1);
    // The two channels' power is averaged and one gain is used for both, which keeps the stereo
    // balance.
    float rms = std::sqrt(0.5f * (l0.rms * l0.rms + r0.rms * r0.rms));
    float peak = std::max(l0.peak, r0.peak);
    // Also keeps the divisions by rms and peak below away from zero.
    if (peak < 1e-6f) {
        *summary = source + ": renders silence";
        return false;
    }
    if (std::getenv("GRANDULO_AUDIO_RAW") != nullptr)
        std::fprintf(stderr, "%s: raw rms %.4f peak %.4f\n", source.c_str(), rms, peak);
    // The smaller gain wins. With level -16 the target is 0.158; an rms of 0.05 asks for a gain of
    // 3.17, but a raw peak of 0.5 allows only 2.4, so that track stays below its target.
    float gain = std::min(exact::Powf(10.0f, song.level / 20.0f) / rms, 1.2f / peak);
    stereo->assign(static_cast<size_t>(length) * 2, 0.0f);
    for (int i = 0; i < length; ++i) {
        (*stereo)[static_cast<size_t>(i) * 2] = SoftClip(left[static_cast<size_t>(i)] * gain);
        (*stereo)[static_cast<size_t>(i) * 2 + 1] = SoftClip(right[static_cast<size_t>(i)] * gain);
    }
    // A loop must not be faded, since the dip would be heard at every pass. In a jingle i = 0 is
    // the last sample, which becomes exactly 0.
    if (!song.loop) {
        const int fade = std::min(length, SampleRate / 100);
        for (int i = 0; i < fade; ++i)
            for (int c = 0; c < 2; ++c)
                (*stereo)[static_cast<size_t>(length - 1 - i) * 2 + static_cast<size_t>(c)] *=
                    static_cast<float>(i) / static_cast<float>(fade);
    }
    return true;
}

// A song rendered to interleaved stereo samples; false (said) for a song that cannot be, or
// that would last longer than maxSeconds.
bool RenderSong(const std::string& source, const Song& song, double maxSeconds,
                std::vector<float>* stereo, std::string* summary) {
    std::vector<Event> events;
    int songTicks = -1;
    if (!Timeline(source, song, &events, &songTicks, summary)) return false;
    // Compared in 64 bits before the casts to int below, so a very long song is refused, not
    // wrapped.
    if (TickSample(songTicks, song.tempo) > 600LL * SampleRate) {
        *summary = source + ": longer than ten minutes";
        return false;
    }
    const int loopLength = static_cast<int>(TickSample(songTicks, song.tempo));
    const int length = loopLength + (song.loop ? 0 : static_cast<int>(song.tail * SampleRate));
    if (loopLength <= 0) {
        *summary = source + ": empty song";
        return false;
    }
    if (length > maxSeconds * SampleRate) {
        *summary = source + ": longer than allowed here";
        return false;
    }
    std::vector<float> left(static_cast<size_t>(length)), right(left);
    RenderVoices(song, events, loopLength, left, right);
    // Centring comes before levelling so that an offset does not count in the rms and peak that
    // set the gain.
    Centre(song.loop, left);
    Centre(song.loop, right);
    return LevelStereo(source, song, left, right, stereo, summary);
}

// Length, levels and the loop's seam: the step from the last sample to the first, against
// the largest step inside.
std::string TrackSummary(const std::vector<float>& stereo) {
    const int length = static_cast<int>(stereo.size() / 2);
    Levels ls = Measure(stereo.data(), length, 2), rs = Measure(stereo.data() + 1, length, 2);
    float seam = 0.0f, largest = 0.0f;
    for (size_t c = 0; c < 2; ++c) {
        for (int i = 1; i < length; ++i)
            largest = std::max(largest, std::fabs(stereo[static_cast<size_t>(i) * 2 + c] -
                                                  stereo[static_cast<size_t>(i - 1) * 2 + c]));
        // The seam is the jump a listener meets when the loop wraps. If it is well under the
        // largest step inside the track, the wrap is no sharper than the music itself.
        seam =
            std::max(seam, std::fabs(stereo[c] - stereo[static_cast<size_t>(length - 1) * 2 + c]));
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "%6.2f s  peak %5.1f dB  rms %5.1f dB  dc %+.5f  seam step %.4f (max step %.4f)",
                  static_cast<float>(length) / SampleRate,
                  20.0f * exact::Log10f(std::max(ls.peak, rs.peak)),
                  20.0f * exact::Log10f(std::sqrt(0.5f * (ls.rms * ls.rms + rs.rms * rs.rms))),
                  std::max(std::fabs(ls.dc), std::fabs(rs.dc)), seam, largest);
    return text;
}

} // namespace

bool RenderTrack(const std::string& name, std::istream& in, double maxSeconds,
                 std::vector<float>* stereo, std::string* summary) {
    std::vector<Directive> lines;
    Song song;
    // The steps stop at the first failure, whose message is then in summary. On success summary is
    // left untouched; only BuildTrack fills in levels.
    return ParseDirectives(name, in, &lines, summary) && ParseSong(name, lines, &song, summary) &&
           RenderSong(name, song, maxSeconds, stereo, summary);
}

bool BuildTrack(const std::string& source, const std::string& target, std::string* summary) {
    std::vector<Directive> lines;
    Song song;
    std::vector<float> stereo;
    // 630 seconds is the ten-minute limit on the notes plus the longest tail, so from here
    // RenderSong's own ten-minute check is the one that decides.
    if (!ReadDirectives(source, &lines, summary) || !ParseSong(source, lines, &song, summary) ||
        !RenderSong(source, song, 600.0 + 30.0, &stereo, summary))
        return false;
    if (!WriteMp3(target, ToPcm16(stereo), 2, SampleRate, 128, song.loop)) {
        *summary = "cannot write " + target;
        return false;
    }
    *summary = TrackSummary(stereo);
    return true;
}

} // namespace audio
