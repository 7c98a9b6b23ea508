// Map compiler: assets/maps/*.txt (character grids with a legend) -> data/map*.csv.
//
// An area file names its parameters on lines of their own, then draws two grids of 15 lines:
//   theme 1            tile legend section to use (legend.txt)
//   background 0       background picture 0..5
//   exit right         right | left | none (the edge through which the area is left)
//   time 150           seconds allowed
//   start 2 11         hero start column and row (the top of his 32-pixel box)
//   boss yes           yes: the stage boss is placed when the area starts (optional, no)
//   tiles              15 lines of tile characters, all of the same length
//   objects            15 lines of marker characters, the same length as the tiles
// The output is the game's map format: the width, 15 tile rows, a separator line, 15 object
// rows (row 0 cells 1..5 hold the area parameters, cell 0 the boss mark), CR LF lines.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../content.h"

namespace {

// Compiles area texts into CSV maps. BuildMaps loads the legend once and hands it to CompileArea
// for each file with an area name; there ReadArea collects the parameters and the two raw grids,
// the legend turns characters into numbers, and the parameters go into row 0 of the objects.
// Faults are printed where they are found and passed up as false. A bad legend ends the run, while
// a bad area is counted and the others are still compiled.
constexpr int Rows = 15;
// A coarse first limit; the byte limit below is reached earlier. Single-digit values take 2 *
// width - 1 bytes, so 512 columns give 1023 and just fit, and a row filled with 255 takes 4 *
// width - 1 bytes and fits up to 256 columns.
constexpr int MaxColumns = 1024;
// The game reads each row line into a 1024-byte buffer: a line must fit in 1023 bytes.
constexpr size_t MaxRowBytes = 1023;
constexpr int Empty = 255;

// Tiles are looked up in the area's theme first and then in common. Objects have a table of their
// own, so a character can mean one thing as a tile and another as an object.
struct Legend {
    std::map<char, int> common;
    std::map<int, std::map<char, int>> themes;
    std::map<char, int> objects;
};

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// "C 123 ..." -> true with c and value; anything else is not an entry.
bool ParseEntry(const std::string& line, char& c, int& value) {
    // The shortest entry is a character, a space and a digit. LoadLegend passes trimmed lines, so
    // a space cannot become a legend character, and a grid that contains one is refused later.
    if (line.size() < 3 || !std::isspace(static_cast<unsigned char>(line[1]))) return false;
    std::istringstream in(line.substr(1));
    std::string number;
    in >> number;
    if (number.empty()) return false;
    for (size_t i = 0; i < number.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(number[i])) && !(i == 0 && number[i] == '-'))
            return false;
    }
    c = line[0];
    value = std::atoi(number.c_str());
    return true;
}

// A line naming a section: common, objects or "theme N"; false (said) for anything else.
bool OpenSection(const std::string& path, int number, const std::string& line, Legend& legend,
                 std::map<char, int>*& section) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "common") {
        section = &legend.common;
    } else if (word == "objects") {
        section = &legend.objects;
    } else if (word == "theme") {
        int theme = -1;
        words >> theme;
        if (theme < 1) {
            std::fprintf(stderr, "%s:%d: theme needs a number\n", path.c_str(), number);
            return false;
        }
        section = &legend.themes[theme];
    } else {
        std::fprintf(stderr, "%s:%d: cannot read '%s'\n", path.c_str(), number, line.c_str());
        return false;
    }
    return true;
}

bool ParseLegend(const std::string& path, std::istream& in, Legend& legend) {
    std::map<char, int>* section = nullptr;
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = Trim(raw);
        if (line.empty()) continue;
        char c = 0;
        int value = 0;
        if (ParseEntry(line, c, value)) {
            if (section == nullptr) {
                std::fprintf(stderr, "%s:%d: entry before any section\n", path.c_str(), number);
                return false;
            }
            if (section->count(c) != 0) {
                std::fprintf(stderr, "%s:%d: '%c' given twice\n", path.c_str(), number, c);
                return false;
            }
            (*section)[c] = value;
            continue;
        }
        if (line[0] == '#') continue;
        if (!OpenSection(path, number, line, legend, section)) return false;
    }
    return true;
}

bool LoadLegend(const std::string& path, Legend& legend) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "maps: cannot read %s\n", path.c_str());
        return false;
    }
    return ParseLegend(path, in, legend);
}

// The defaults are values that ReadArea does not accept, so after reading they show which lines
// were absent. exit starts at -1 because 0 already means none.
struct Area {
    int theme = 0;
    int background = -1;
    int exit = -1;
    int time = 0;
    int startCol = -1;
    int startRow = -1;
    bool boss = false;
    std::vector<std::string> tiles;
    std::vector<std::string> objects;
};

// One parameter line of an area ("theme 1", "exit right", ...): "" when taken, else why not.
std::string TakeParameter(const std::string& key, std::istringstream& words, Area& area) {
    std::string value;
    words >> value;
    if (key == "theme") {
        area.theme = std::atoi(value.c_str());
    } else if (key == "background") {
        area.background = value.empty() ? -1 : std::atoi(value.c_str());
        if (area.background < 0 || area.background > 5) return "background must be 0..5";
    } else if (key == "exit") {
        if (value == "none")
            area.exit = 0;
        else if (value == "left")
            area.exit = 1;
        else if (value == "right")
            area.exit = 2;
        else
            return "exit must be left, right or none";
    } else if (key == "time") {
        area.time = std::atoi(value.c_str());
        if (area.time < 1 || area.time > 999) return "time must be 1..999 seconds";
    } else if (key == "start") {
        std::string row;
        words >> row;
        if (value.empty() || row.empty()) return "start needs a column and a row";
        area.startCol = std::atoi(value.c_str());
        area.startRow = std::atoi(row.c_str());
    } else if (key == "boss") {
        if (value != "yes" && value != "no") return "boss must be yes or no";
        area.boss = value == "yes";
    } else {
        return "unknown line";
    }
    return "";
}

// The parameter lines every area needs.
bool AreaComplete(const std::string& path, const Area& area) {
    const char* missing = area.theme < 1                ? "theme"
                          : area.background < 0         ? "background"
                          : area.exit < 0               ? "exit"
                          : area.time < 1               ? "time"
                          : area.startCol < 0           ? "start"
                          : area.tiles.size() != Rows   ? "tiles grid"
                          : area.objects.size() != Rows ? "objects grid"
                                                        : nullptr;
    if (missing == nullptr) return true;
    std::fprintf(stderr, "%s: no %s line\n", path.c_str(), missing);
    return false;
}

// Reads one area source from its lines; prints "file:line: why" and returns false on any fault.
bool ParseArea(const std::string& path, const std::vector<std::string>& lines, Area& area) {
    auto fail = [&](size_t index, const std::string& why) {
        std::fprintf(stderr, "%s:%zu: %s\n", path.c_str(), index + 1, why.c_str());
        return false;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "tiles" || key == "objects") {
            if (i + Rows >= lines.size()) return fail(i, "a grid needs 15 lines");
            std::vector<std::string>& grid = key == "tiles" ? area.tiles : area.objects;
            if (!grid.empty()) return fail(i, key + " given twice");
            for (int r = 0; r < Rows; ++r) grid.push_back(lines[i + 1 + static_cast<size_t>(r)]);
            i += Rows;
            continue;
        }
        std::string why = TakeParameter(key, words, area);
        if (why == "unknown line") return fail(i, "unknown line '" + line + "'");
        if (!why.empty()) return fail(i, why);
    }
    return AreaComplete(path, area);
}

// The lines of a text, without their CR.
std::vector<std::string> SplitLines(std::istream& in) {
    std::vector<std::string> lines;
    std::string raw;
    while (std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        lines.push_back(raw);
    }
    return lines;
}

bool ReadArea(const std::string& path, Area& area) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "maps: cannot read %s\n", path.c_str());
        return false;
    }
    return ParseArea(path, SplitLines(in), area);
}

// Joins one row of values with commas.
std::string RowLine(const std::vector<int>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out += ',';
        out += std::to_string(values[i]);
    }
    return out;
}

// Every grid row as wide as the first, and the start cell inside the map.
bool CheckShape(const std::string& path, const Area& area, size_t width) {
    if (width < 1 || width > MaxColumns) {
        std::fprintf(stderr, "%s: width %zu is outside 1..%d\n", path.c_str(), width, MaxColumns);
        return false;
    }
    for (size_t r = 0; r < Rows; ++r) {
        if (area.tiles[r].size() != width || area.objects[r].size() != width) {
            std::fprintf(stderr, "%s: grid row %zu is %zu/%zu wide, row 0 is %zu\n", path.c_str(),
                         r, area.tiles[r].size(), area.objects[r].size(), width);
            return false;
        }
    }
    if (area.startCol >= static_cast<int>(width) || area.startRow < 0 || area.startRow > 13) {
        std::fprintf(stderr, "%s: start %d %d lies outside the map\n", path.c_str(), area.startCol,
                     area.startRow);
        return false;
    }
    return true;
}

using Grid = std::vector<std::vector<int>>;

// The tile id and marker code of one cell through the legend (the theme's own tiles first).
bool CodeCell(const std::string& path, const Area& area, const Legend& legend,
              const std::map<char, int>& theme, size_t r, size_t c, Grid& tiles, Grid& objects) {
    char t = area.tiles[r][c];
    auto own = theme.find(t);
    auto shared = legend.common.find(t);
    if (own != theme.end()) {
        tiles[r][c] = own->second;
    } else if (shared != legend.common.end()) {
        tiles[r][c] = shared->second;
    } else {
        std::fprintf(stderr, "%s: tile '%c' at row %zu column %zu is not in the legend\n",
                     path.c_str(), t, r, c);
        return false;
    }
    char o = area.objects[r][c];
    auto marker = legend.objects.find(o);
    if (marker == legend.objects.end()) {
        std::fprintf(stderr, "%s: object '%c' at row %zu column %zu is not in the legend\n",
                     path.c_str(), o, r, c);
        return false;
    }
    int code = marker->second;
    bool rowZeroOnly = code == 80 || code == 81 || code == 83;
    if (rowZeroOnly && r != 0) {
        std::fprintf(stderr, "%s: marker %d at row %zu column %zu works in row 0 only\n",
                     path.c_str(), code, r, c);
        return false;
    }
    objects[r][c] = code;
    return true;
}

// Row 0, cells 0..5 of the object layer: the boss mark and the five area parameters.
bool PutParameters(const std::string& path, const Area& area, size_t width, Grid& objects) {
    for (size_t c = 0; c <= 5 && c < width; ++c) {
        if (objects[0][c] != Empty) {
            std::fprintf(stderr, "%s: object row 0 cells 0..5 hold the area parameters\n",
                         path.c_str());
            return false;
        }
    }
    if (width < 6) {
        std::fprintf(stderr, "%s: a map needs at least 6 columns for its parameters\n",
                     path.c_str());
        return false;
    }
    objects[0][0] = area.boss ? 0 : Empty;
    objects[0][1] = area.background;
    objects[0][2] = area.exit;
    objects[0][3] = area.time;
    objects[0][4] = area.startCol;
    objects[0][5] = area.startRow;
    return true;
}

// The 15 rows of a grid as CR LF lines; false when one does not fit the game's line buffer.
bool AddRows(const std::string& path, const Grid& grid, const char* what, std::string& text) {
    for (size_t r = 0; r < Rows; ++r) {
        std::string line = RowLine(grid[r]);
        if (line.size() > MaxRowBytes) {
            std::fprintf(stderr, "%s: %s row %zu is %zu bytes, the game reads at most %zu\n",
                         path.c_str(), what, r, line.size(), MaxRowBytes);
            return false;
        }
        text += line + "\r\n";
    }
    return true;
}

// An area read from its source as the game's map file.
bool AreaCsv(const std::string& path, const Area& area, const Legend& legend, std::string& text) {
    auto theme = legend.themes.find(area.theme);
    if (theme == legend.themes.end()) {
        std::fprintf(stderr, "%s: theme %d is not in the legend\n", path.c_str(), area.theme);
        return false;
    }
    const size_t width = area.tiles[0].size();
    if (!CheckShape(path, area, width)) return false;
    Grid tiles(Rows, std::vector<int>(width));
    Grid objects(Rows, std::vector<int>(width));
    for (size_t r = 0; r < Rows; ++r)
        for (size_t c = 0; c < width; ++c)
            if (!CodeCell(path, area, legend, theme->second, r, c, tiles, objects)) return false;
    if (!PutParameters(path, area, width, objects)) return false;
    text = std::to_string(width) + "\r\n";
    if (!AddRows(path, tiles, "tile", text)) return false;
    text += "\r\n";
    return AddRows(path, objects, "object", text);
}

// Written to a temporary file beside it and renamed, so a build never leaves half a map.
bool WriteAtomic(const std::string& outPath, const std::string& text) {
    std::string tmp = outPath + ".tmp";
    std::FILE* out = std::fopen(tmp.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "maps: cannot write %s\n", outPath.c_str());
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), outPath.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "maps: cannot write %s\n", outPath.c_str());
        return false;
    }
    return true;
}

bool CompileArea(const std::string& path, const Legend& legend, const std::string& outPath) {
    Area area;
    std::string text;
    return ReadArea(path, area) && AreaCsv(path, area, legend, text) && WriteAtomic(outPath, text);
}

// mapS-A.txt and mapS-s.txt are areas; everything else in the folder is not.
bool IsAreaSource(const std::string& name) {
    // Ten characters, as in 'map1-2.txt': a digit at 3, a dash at 4 and a digit or 's' at 5.
    // 'legend.txt' is ten long as well and is turned away by the 'map' test.
    if (name.size() != 10 || name.compare(0, 3, "map") != 0 || name.compare(6, 4, ".txt") != 0)
        return false;
    return std::isdigit(static_cast<unsigned char>(name[3])) && name[4] == '-' &&
           (std::isdigit(static_cast<unsigned char>(name[5])) || name[5] == 's');
}

} // namespace

bool CompileAreaText(const std::string& legendText, const std::string& areaText, std::string& csv) {
    Legend legend;
    std::istringstream legendIn(legendText);
    if (!ParseLegend("legend", legendIn, legend)) return false;
    std::istringstream areaIn(areaText);
    Area area;
    return ParseArea("area", SplitLines(areaIn), area) && AreaCsv("area", area, legend, csv);
}

int BuildMaps(const char* assetDir, const char* outDir) {
    const std::string mapDir = std::string(assetDir) + "/maps";
    Legend legend;
    if (!LoadLegend(mapDir + "/legend.txt", legend)) return 1;

    std::vector<std::string> names;
    if (DIR* dir = opendir(mapDir.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (IsAreaSource(entry->d_name)) names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    int failures = 0;
    for (const std::string& name : names) {
        // 'map1-2.txt' becomes 'data/map1-2.csv' under outDir. Opening a file does not create
        // folders, so data has to exist already.
        std::string out = std::string(outDir) + "/data/" + name.substr(0, 6) + ".csv";
        // Carries on after a failure, so one run reports the faults of several areas.
        if (!CompileArea(mapDir + "/" + name, legend, out)) ++failures;
    }
    if (failures != 0) {
        std::fprintf(stderr, "maps: %d of %zu areas failed\n", failures, names.size());
        return 1;
    }
    std::printf("maps: %zu areas\n", names.size());
    return 0;
}
