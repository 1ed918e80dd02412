#include "core/CommandLine.h"

#include <string_view>
#include <utility>

namespace kairon {
namespace {

// Bytes 1 to 32 are the separating characters; in UTF-8 no other character uses them.
bool IsSeparator(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

// Skips separators and empty quoted pairs before an argument.
size_t SkipBetweenArguments(std::string_view line, size_t pos)
{
    for (;;) {
        while (pos < line.size() && IsSeparator(line[pos]))
            ++pos;
        if (line.substr(pos, 2) != "\"\"")
            return pos;
        pos += 2;
    }
}

// Reads one argument starting at pos, removing its quotes; returns the position after it.
size_t ReadArgument(std::string_view line, size_t pos, std::string& argument)
{
    while (pos < line.size() && !IsSeparator(line[pos])) {
        if (line[pos] != '"') {
            argument += line[pos++];
            continue;
        }
        const size_t close = line.find('"', pos + 1);
        const size_t end = close == std::string_view::npos ? line.size() : close;
        argument.append(line.substr(pos + 1, end - pos - 1));
        pos = close == std::string_view::npos ? end : close + 1;
    }
    return pos;
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    // The command line ends at its first NUL, as the system's own string does.
    const std::string_view line = std::string_view(commandLine).substr(0, commandLine.find('\0'));
    std::vector<std::string> arguments;
    bool programSeen = false;
    size_t pos = SkipBetweenArguments(line, 0);
    while (pos < line.size()) {
        std::string argument;
        pos = ReadArgument(line, pos, argument);
        if (programSeen && !argument.empty())
            arguments.push_back(std::move(argument));
        programSeen = true;
        pos = SkipBetweenArguments(line, pos);
    }
    return arguments;
}

} // namespace kairon
