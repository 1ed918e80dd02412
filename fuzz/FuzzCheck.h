#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/DateTime.h"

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

// Valid date fields drawn from the input.
inline kairon::DateFields ValidDate(FuzzedDataProvider& in)
{
    kairon::DateFields f;
    f.year = in.ConsumeIntegralInRange<uint16_t>(1, 9999);
    f.month = in.ConsumeIntegralInRange<uint16_t>(1, 12);
    f.day = in.ConsumeIntegralInRange<uint16_t>(
        1, static_cast<uint16_t>(kairon::DaysInMonth(f.year, f.month)));
    f.hour = in.ConsumeIntegralInRange<uint16_t>(0, 23);
    f.minute = in.ConsumeIntegralInRange<uint16_t>(0, 59);
    f.second = in.ConsumeIntegralInRange<uint16_t>(0, 59);
    f.millisecond = in.ConsumeIntegralInRange<uint16_t>(0, 999);
    return f;
}

} // namespace kairon::fuzz
