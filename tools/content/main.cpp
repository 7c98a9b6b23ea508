// contentc: builds the game's pictures, sounds, music and maps from assets/.
#include <cstdio>
#include <cstring>

#include "content.h"

// Runs the one build step named by the first argument and returns that step's result as the exit
// code. It takes exactly three arguments, or four when the step is audio and the last is --levels;
// a wrong count or an unknown step prints a message and returns 2.
int main(int argc, char** argv) {
    const bool levels =
        argc == 5 && std::strcmp(argv[1], "audio") == 0 && std::strcmp(argv[4], "--levels") == 0;
    if (argc != 4 && !levels) {
        std::fprintf(stderr, "usage: contentc sprites|gallery|audio|maps|strips|icons IN OUT\n"
                             "       contentc audio IN OUT --levels\n");
        return 2;
    }
    const char* what = argv[1];
    if (std::strcmp(what, "sprites") == 0) return BuildSprites(argv[2], argv[3]);
    if (std::strcmp(what, "gallery") == 0) return BuildGallery(argv[2], argv[3]);
    if (std::strcmp(what, "audio") == 0) return BuildAudio(argv[2], argv[3], levels);
    if (std::strcmp(what, "maps") == 0) return BuildMaps(argv[2], argv[3]);
    if (std::strcmp(what, "strips") == 0) return RenderMapStrips(argv[2], argv[3]);
    if (std::strcmp(what, "icons") == 0) return BuildIcons(argv[2], argv[3]);
    std::fprintf(stderr, "contentc: unknown step '%s'\n", what);
    return 2;
}
