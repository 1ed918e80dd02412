#include <ostream>

#include "filetimes/FileTimes.h"
#include "filetimes/SystemCalls.h"
#include "restore/ConsoleStream.h"
#include "restore/RestoreCommand.h"

// kairon-restore.exe: takes back a Start of Kairon from its journal after the window closed,
// writing wide text to a console and UTF-8 to a pipe or a file.
int main(int argc, char* argv[])
{
    kairon::restore::ConsoleStreamBuf outText(GetStdHandle(STD_OUTPUT_HANDLE));
    kairon::restore::ConsoleStreamBuf errText(GetStdHandle(STD_ERROR_HANDLE));
    std::ostream out(&outText), err(&errText);
    kairon::filetimes::SystemCalls& system = kairon::filetimes::PlatformCalls();
    return kairon::restore::RunRestore(kairon::filetimes::ProgramArguments(argc, argv),
                                       system.stateFolder(), system.now(), out, err, system);
}
