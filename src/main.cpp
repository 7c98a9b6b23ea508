#include "platform/kit.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
    UseSdlKit(); // a window, unless the command line asks for --headless
    return GameMain(argc, argv);
}
