#include <iostream>

#include "filetimes/FileTimes.h"
#include "restore/RestoreCommand.h"

// kairon-restore: takes back a Start of Kairon from its journal after the window closed.
int main(int argc, char* argv[])
{
    return kairon::restore::RunRestore(kairon::filetimes::ProgramArguments(argc, argv),
                                       kairon::filetimes::StateFolder(),
                                       kairon::filetimes::CurrentTime(), std::cout, std::cerr);
}
