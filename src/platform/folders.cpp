// Where the game's files live. The game names every file by a relative path with backslashes
// ("data\\map1-1.csv", "save\\save.dat", "3.rep"); the kit turns it into a native path under one
// of two folders: the game's own files (data, media, sound, music) under the data folder, and
// the player's files (option.ini, save, replays, screenshots) under the player folder.
#include "platform/kit_internal.h"

#ifdef __EMSCRIPTEN__
#include "platform/web_stand_ins.h"
#else
#include <SDL_error.h>
#include <SDL_filesystem.h>
#include <SDL_stdinc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef GRANDULO_DATA_DIR
#define GRANDULO_DATA_DIR ""
#endif
#ifndef GRANDULO_DATA_FROM_BIN
#define GRANDULO_DATA_FROM_BIN "../share/grandulo"
#endif

namespace kit {
namespace {

constexpr int FolderSize = 1024;
// Both empty: the working directory, as for every test that calls the kit directly.
char dataFolder[FolderSize] = "";
char playerFolder[FolderSize] = "";
// LocateGameFolders found no folder for the player's files.
bool noPlayerFolder = false;

bool IsFolder(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// "folder/" + name, or just the name when the folder is empty.
void Join(const char* folder, const char* name, char* out, size_t size) {
    if (folder[0] == '\0') {
        std::snprintf(out, size, "%s", name);
        return;
    }
    size_t n = std::strlen(folder);
    const char* slash = folder[n - 1] == '/' ? "" : "/";
    std::snprintf(out, size, "%s%s%s", folder, slash, name);
}

// A folder holds the game when its data folder has the type tables and either the built maps
// or a media folder sits beside them (the source tree's data folder has only the tables).
bool HoldsGame(const char* folder) {
    char path[FolderSize + 32];
    Join(folder, "data/tekidata.csv", path, sizeof path);
    bool tables = IsFile(path);
    Join(folder, "data/boltdata.csv", path, sizeof path);
    tables = tables || IsFile(path);
    if (!tables) return false;
    Join(folder, "data/map1-1.csv", path, sizeof path);
    if (IsFile(path)) return true;
    Join(folder, "media", path, sizeof path);
    return IsFolder(path);
}

bool ProgramFolder(char* out, size_t size) {
    char exe[FolderSize];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = '\0';
    char* slash = std::strrchr(exe, '/');
    if (slash == nullptr) return false;
    *slash = '\0';
    std::snprintf(out, size, "%s", exe[0] == '\0' ? "/" : exe);
    return true;
}

// Game paths whose first folder is one of these belong to the game; all others to the player.
bool IsGamePath(const char* path) {
    static constexpr const char* GameFolders[] = {"data", "media", "sound", "music"};
    for (const char* folder : GameFolders) {
        size_t n = std::strlen(folder);
        if (std::strncmp(path, folder, n) == 0 && (path[n] == '\\' || path[n] == '/')) return true;
    }
    return false;
}

} // namespace
} // namespace kit

using namespace kit;

namespace {

// The game's own files: the working directory first when it holds a game (a folder being
// played from, and the headless runner's contract), then the program's own folder, then the
// installed data. An installed program finds its data the same way up from its folder
// whatever the prefix it was installed under.
void FindGameData(GameFolders& found) {
    char program[FolderSize] = "";
    bool haveProgram = ProgramFolder(program, sizeof program);
    char cwd[FolderSize] = "";
    if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
    char installed[FolderSize * 2] = "";
    if (haveProgram) {
        Join(program, GRANDULO_DATA_FROM_BIN, installed, sizeof installed);
        char resolved[PATH_MAX];
        if (realpath(installed, resolved) != nullptr)
            CopyText(installed, sizeof installed, resolved);
    }
    const char* data = nullptr;
    if (cwd[0] != '\0' && HoldsGame(cwd)) {
        data = cwd;
    } else if (haveProgram && HoldsGame(program)) {
        data = program;
    } else if (installed[0] != '\0' && HoldsGame(installed)) {
        data = installed;
        found.installed = true;
    } else if (GRANDULO_DATA_DIR[0] != '\0' && HoldsGame(GRANDULO_DATA_DIR)) {
        data = GRANDULO_DATA_DIR;
        found.installed = true;
    } else {
        // Nothing found: the loaders will name what is missing, beside the program.
        data = haveProgram ? program : cwd;
    }
    CopyText(found.data, sizeof found.data, data);
}

// The per-user folder SDL gives, its save folder made; never the program's own folder
// instead: without one the player's files go nowhere (the entry says so once).
void FindPlayerFolder(GameFolders& found) {
    char* pref = SDL_GetPrefPath("", "grandulo");
    if (pref == nullptr) {
        const char* why = SDL_GetError();
        CopyText(found.playerProblem, sizeof found.playerProblem,
                 why != nullptr && why[0] != '\0' ? why : "no home folder");
        found.player[0] = '\0';
        return;
    }
    CopyText(found.player, sizeof found.player, pref);
    SDL_free(pref);
    // The save folder the game writes into must exist for the player's files to be kept.
    char save[FolderSize + 8];
    Join(found.player, "save", save, sizeof save);
    if (mkdir(save, 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "grandulo: cannot create %s: %s\n", save, std::strerror(errno));
    }
}

} // namespace

GameFolders LocateGameFolders() {
    GameFolders found{};
    FindGameData(found);
    // A copy with a save folder beside its data keeps everything to itself (portable); an
    // installed game, or one without that folder, keeps the player's files per user.
    char save[FolderSize + 8];
    Join(found.data, "save", save, sizeof save);
    if (!found.installed && IsFolder(save)) {
        CopyText(found.player, sizeof found.player, found.data);
        found.portable = true;
        return found;
    }
    FindPlayerFolder(found);
    return found;
}

void UseGameFolders(const GameFolders& folders) {
    CopyText(dataFolder, sizeof dataFolder, folders.data);
    CopyText(playerFolder, sizeof playerFolder, folders.player);
    noPlayerFolder = folders.playerProblem[0] != '\0';
}

void NativePath(const char* path, char* out, int size) {
    if (out == nullptr || size <= 0) return;
    out[0] = '\0';
    if (path == nullptr) return;
    char relative[FolderSize];
    int i = 0;
    for (; path[i] != '\0' && i < static_cast<int>(sizeof relative) - 1; ++i) {
        relative[i] = path[i] == '\\' ? '/' : path[i];
    }
    relative[i] = '\0';
    if (relative[0] == '/') {
        CopyText(out, static_cast<size_t>(size), relative);
        return;
    }
    const bool gamePath = IsGamePath(path);
    // Without a player folder the player's files are nowhere: "" opens nothing.
    if (!gamePath && noPlayerFolder) return;
    Join(gamePath ? dataFolder : playerFolder, relative, out, static_cast<size_t>(size));
}
