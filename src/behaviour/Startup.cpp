#include "behaviour/Startup.h"

namespace kairon::behaviour {

std::string UsageText()
{
    return "Usage: kairon-files FILE...\n"
           "  or:  kairon LISTFILE [SELECTED]\n"
           "  or:  kairon --help | --version\n"
           "\n"
           "Kairon sets the dates and times of files, one by one or as a series, in a window\n"
           "that shows every file's new date before anything changes.\n"
           "\n"
           "Start it from your file manager: select the files and choose Kairon in the menu\n"
           "of the selection (the README says how for each file manager). In a terminal,\n"
           "kairon-files FILE... starts it on those files. kairon itself reads the names\n"
           "from LISTFILE, one a line, and selects SELECTED first; give a list file whose\n"
           "name begins with a dash as ./NAME (./--help).\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "More in man kairon and the README.\n";
}

std::string VersionText()
{
    return "Kairon " KAIRON_VERSION "\n"
           "License GPL-3.0-or-later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::optional<int> AnswerOptions(Environment& environment,
                                 const std::vector<std::string>& arguments)
{
    if (environment.platform() != Platform::Linux || arguments.empty())
        return std::nullopt;
    if (arguments[0] == "--help") {
        environment.writeStandardOutput(UsageText());
        return 0;
    }
    if (arguments[0] == "--version") {
        environment.writeStandardOutput(VersionText());
        return 0;
    }
    return std::nullopt;
}

namespace {

// Shows the window centred on the work area or, while another window of the program is open
// (a second selection), cascaded from it so that the user sees a new one.
void ShowInItsPlace(ProgramWindow& window)
{
    const std::optional<OtherWindow> other = window.otherWindow();
    window.showAt(other ? CascadedFrom(window.workArea(), window.windowSize(), *other)
                        : CentredIn(window.workArea(), window.windowSize()));
}

} // namespace

bool OpenWindow(ProgramWindow& window, const StartupArguments& startup)
{
    window.resizeWindow(InitialWindowSize(window.desktopSize(), window.minimumWindowSize()));
    FormBehaviour& behaviour = window.behaviour();
    if (!behaviour.CheckCommandLine(startup.arguments)) {
        window.endProgram();
        return false;
    }
    // A long first reading shows the window with its progress, as soon as that shows: the
    // user of a large selection sees the program at work, not nothing.
    bool shown = false;
    behaviour.FormShow(startup.arguments, startup.programPath, [&window, &shown] {
        shown = true;
        ShowInItsPlace(window);
    });
    if (window.ended())
        return false;
    if (!shown)
        ShowInItsPlace(window);
    return true;
}

int RunProgram(Environment& environment, const WindowMaker& makeWindow,
               std::span<const StartMode> modes)
{
    StartupArguments startup{environment.programPath(), environment.programArguments()};
    if (const std::optional<int> exitCode = AnswerOptions(environment, startup.arguments))
        return *exitCode;
    environment.pruneJournals(environment.stateFolder(), environment.now());
    for (const StartMode& mode : modes)
        if (const std::optional<int> exitCode = mode(environment, startup))
            return *exitCode;
    const std::unique_ptr<ProgramWindow> window = makeWindow(environment);
    if (OpenWindow(*window, startup))
        window->runMessageLoop();
    return 0;
}

} // namespace kairon::behaviour
