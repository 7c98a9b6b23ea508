// A shipped file of the source tree, whole: the seeds and tables fuzz targets start from.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline std::string SourceFile(const char* relative) {
    std::string path = std::string(GRANDULO_SOURCE_DIR) + "/" + relative;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::abort();
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return text;
}

} // namespace fuzz
