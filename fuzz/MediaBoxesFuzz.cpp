// Whole files from any bytes, the ISO media boxes first among them (HEIF/AVIF items, a movie's
// header, Apple's keys), then JPEG, PNG and WebP: ReadDateTaken gives a valid date or none
// and costs at most the budget's bytes, whatever sizes and counts the boxes claim; a file
// claiming gigabytes more than it holds (cut while read) costs no more.
#include <cstdint>

#include "MediaFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kairon;
    for (const uint64_t claimed : {uint64_t{size}, uint64_t{size} + (uint64_t{1} << 32)}) {
        fuzz::InputFile file{data, size, claimed};
        const std::optional<FoundDate> found = ReadDateTaken(file.Reader(), claimed);
        fuzz::RequireFoundDate(found);
        fuzz::RequireBoundedCost(file);
    }
    return 0;
}
