// The command line, and the headless runner's trace and summary.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/kit.h"

struct RunnerOptions {
    bool headless = false;
    HeadlessConfig kit;
    const char* tracePath = nullptr;
    // The replay to play: the first argument (or, headless, the one positional argument)
    // when it contains ".rep".
    const char* replayPath = nullptr;
    bool verbose = false; // the kit says how it shows frames, and when the first one was
};

enum class CommandLine {
    Run,     // start the game (desktop or headless)
    Done,    // --help or --version was answered: exit 0
    BadFlag, // usage printed on standard error: exit 2
};
constexpr int UsageExitStatus = 2;
// A file the game needs is missing or broken (a data table, a replay to play).
constexpr int FailureExitStatus = 1;

CommandLine ParseCommandLine(int argc, char** argv, RunnerOptions& options);
void PrintUsage(std::FILE* out);

// Trace of Play frames (one JSON object a line). False when the file cannot be created.
bool OpenTrace(const char* path);
bool TraceActive();
// After a frame that ran the Play handler; `frame` is the replayFrame it played. False once a
// line could not be written (a full disk, /dev/full): the run must end, the trace is cut.
bool TracePlayFrame(uint32_t frame);
// Flushes and closes; a write that failed (now or earlier) is kept for TraceProblem.
void CloseTrace();
// Why the trace could not be written ("" while every line was).
const char* TraceProblem();

// The shortest text that reads back as the same finite float, as std::to_chars writes it (plain
// notation unless the exponent form is shorter), written portably: some C++ libraries have no
// floating-point to_chars. Returns the end of what it wrote, or `out` when it does not fit.
char* WriteShortestFloat(char* out, const char* end, float value);

// The one-line JSON summary of a headless run.
void PrintSummary(std::FILE* out);
