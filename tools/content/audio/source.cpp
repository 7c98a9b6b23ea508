// Directive reader shared by the sound-effect and music sources.
#include "source.h"

#include <fstream>

namespace audio {

bool ParseDirectives(const std::string& path, std::istream& in, std::vector<Directive>* out,
                     std::string* error) {
    out->clear();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the '\r' of files with Windows line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The cut applies anywhere in a line, so a directive's text cannot contain '#'.
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        size_t first = line.find_first_not_of(" \t");
        // Blank and comment-only lines are skipped without closing the directive above, so an
        // indented line after them still continues it.
        if (first == std::string::npos) continue;
        if (first > 0) {
            if (out->empty()) {
                *error = path + ":" + std::to_string(number) + ": indented line with nothing above";
                return false;
            }
            // The pieces are joined by one space. The directive keeps its first line's number, so
            // a fault in a continuation is reported there.
            out->back().rest += " " + line.substr(first);
            continue;
        }
        Directive d;
        d.line = number;
        size_t space = line.find_first_of(" \t");
        // Without a space or tab the whole line is the keyword and rest stays empty.
        d.keyword = line.substr(0, space);
        if (space != std::string::npos) {
            size_t start = line.find_first_not_of(" \t", space);
            if (start != std::string::npos) d.rest = line.substr(start);
        }
        out->push_back(d);
    }
    return true;
}

bool ReadDirectives(const std::string& path, std::vector<Directive>* out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    return ParseDirectives(path, in, out, error);
}

} // namespace audio
