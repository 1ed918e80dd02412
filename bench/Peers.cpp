/*
 * Times other programs, run as shell commands, doing one date change over the same files. The name
 * file has to be written first: touch gets it through xargs on standard input, while the Python
 * loop opens it and splits it at the zero bytes. Both timings are in seconds, with -1 for a
 * command that ends with a nonzero status.
 */
#include "Peers.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Timing.h"

namespace kairon::bench {
namespace {

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

double TimedCommand(const std::string& command)
{
    int status = 0;
    const double seconds = Seconds([&] { status = std::system(command.c_str()); });
    return status == 0 ? seconds : -1;
}

} // namespace

void WriteNameFile(const std::string& path, const std::vector<std::string>& names)
{
    std::ofstream out(path, std::ios::binary);
    for (const std::string& name : names)
        out << name << '\0';
}

double TouchSeconds(const std::string& nameFile)
{
    return TimedCommand("xargs -0 touch -d '2013-05-06 07:08:09' < " + Quoted(nameFile));
}

double PythonUtimeSeconds(const std::string& nameFile)
{
    // The loop is timed inside Python: the interpreter's start is not counted against it.
    const char* script = "import os, sys, time\n"
                         "t = time.mktime((2013, 5, 6, 7, 8, 9, 0, 0, -1))\n"
                         "names = open(sys.argv[1], \"rb\").read().split(b\"\\0\")[:-1]\n"
                         "start = time.perf_counter()\n"
                         "for name in names:\n"
                         "    os.utime(name, (t, t))\n"
                         "print(time.perf_counter() - start)\n";
    // The script holds only double quotes, so the shell passes it whole between single ones.
    const std::string command = "python3 -c " + Quoted(script) + " " + Quoted(nameFile);
    FILE* python = ::popen(command.c_str(), "r");
    if (python == nullptr)
        return -1;
    double seconds = -1;
    // With no number printed, as when python3 is absent, the result stays -1.
    if (std::fscanf(python, "%lf", &seconds) != 1)
        seconds = -1;
    return ::pclose(python) == 0 ? seconds : -1;
}

} // namespace kairon::bench
