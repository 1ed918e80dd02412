#include <iostream>

#include "filetimes/FileTimes.h"
#include "filetimes/SystemCalls.h"
#include "restore/RestoreCommand.h"

// kairon-restore: takes back a Start of Kairon from its journal after the window closed.
int main(int argc, char* argv[])
{
    kairon::filetimes::SystemCalls& system = kairon::filetimes::PlatformCalls();
    return kairon::restore::RunRestore(kairon::filetimes::ProgramArguments(argc, argv),
                                       system.stateFolder(), system.now(), std::cout, std::cerr,
                                       system);
}
