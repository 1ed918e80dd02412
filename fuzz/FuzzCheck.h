#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kairon::fuzz {

// Ends the run as a crash when a property of the code under test does not hold, so that
// libFuzzer keeps the input that broke it.
inline void Require(bool holds, const char* property, const std::string& detail = {})
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n%s\n", property, detail.c_str());
    std::abort();
}

} // namespace kairon::fuzz
