// The date in a name, from any name: DateInName gives a valid local date of 1601 to 9999 or
// none, and a date found is one the name spells: its year's four digits stand in the name.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "MediaFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kairon;
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::optional<FoundDate> found = DateInName(name);
    fuzz::RequireFoundDate(found);
    if (!found)
        return 0;
    fuzz::Require(!found->utcOffsetMinutes, "a name's date is local time");
    char year[8];
    std::snprintf(year, sizeof year, "%04u", static_cast<unsigned>(found->fields.year));
    fuzz::Require(name.find(year) != std::string_view::npos, "the year stands in the name",
                  std::string(name));
    return 0;
}
