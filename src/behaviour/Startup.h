#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "behaviour/Environment.h"
#include "behaviour/ProgramWindow.h"

// The program's start, the same for every window: old journals pruned, the arguments read,
// the window made, sized and checked, the list file read into it, the random spread seeded,
// the first show and the message loop.
namespace kairon::behaviour {

// What the program was started with.
struct StartupArguments {
    std::string programPath;
    std::vector<std::string> arguments; // argument 1 first
};

// Another way to start than the window on a list file (a launcher, a server): it looks at the
// arguments before any window is made. It returns the exit code when it has done the program's
// work, or nullopt to let the start go on with the arguments (which it may have rewritten).
using StartMode = std::function<std::optional<int>(Environment&, StartupArguments&)>;

// The program's options on Linux, answered before anything else: --help prints the usage and
// --version the version and licence to standard output, and the program ends with 0 (the
// exit code); otherwise nullopt. Only the first argument counts, so a list file named like an
// option is reached as ./--help. On Windows nothing is an option (the texts stay as they were).
std::optional<int> AnswerOptions(Environment& environment,
                                 const std::vector<std::string>& arguments);
// The texts AnswerOptions prints.
std::string UsageText();
std::string VersionText();

// Makes the program's one window on the environment.
using WindowMaker = std::function<std::unique_ptr<ProgramWindow>(Environment&)>;

// The window's start: sized to its share of the desktop, the command line checked (FormCreate),
// the list file read into the rows (FormShow), then shown centred on the work area (cascaded
// from another window of the program). A reading that grows long shows the window as soon as
// its progress shows, and fills it when done. False when the program ends in the start (the
// window then shows only when the reading was long).
bool OpenWindow(ProgramWindow& window, const StartupArguments& startup);

// The whole start: answers the options (AnswerOptions), prunes the old journals, reads the
// arguments, gives each mode its turn in order, then opens the window and runs its message loop.
// The exit code (0 however the window ends).
int RunProgram(Environment& environment, const WindowMaker& makeWindow,
               std::span<const StartMode> modes = {});

} // namespace kairon::behaviour
