// Shared reading of the audio source files: "keyword rest of line" directives, '#' comments,
// and indented lines continuing the directive above.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace audio {

struct Directive {
    int line = 0;
    std::string keyword;
    std::string rest;
};

bool ReadDirectives(const std::string& path, std::vector<Directive>* out, std::string* error);
// The same from a stream; `path` names it in messages.
bool ParseDirectives(const std::string& path, std::istream& in, std::vector<Directive>* out,
                     std::string* error);

// Sound effect (.sfx) to 16-bit mono WAV; Music (.mml) to MP3. Each fills a one-line summary of
// levels and length, or an error message.
bool BuildEffect(const std::string& source, const std::string& target, std::string* summary);
bool BuildTrack(const std::string& source, const std::string& target, std::string* summary);

// A sound effect's source text (`name` names it in messages) rendered to its samples, as
// BuildEffect renders a file before writing it.
bool RenderEffect(const std::string& name, std::istream& in, std::vector<float>* samples,
                  std::string* summary);
// A track's source text rendered to interleaved stereo samples, as BuildTrack renders a file
// before encoding it; a track longer than maxSeconds is refused.
bool RenderTrack(const std::string& name, std::istream& in, double maxSeconds,
                 std::vector<float>* stereo, std::string* summary);

} // namespace audio
