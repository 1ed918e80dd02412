// The TIFF structure of Exif and raw files, from any bytes: ReadTiffDate gives a valid date or
// none, at most the budget's bytes, whatever the directories' counts, offsets and loops say;
// the same bytes wrapped in a JPEG's Exif segment give the same date.
#include <cstdint>
#include <string>

#include "MediaFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kairon;
    fuzz::InputFile tiff{data, size, size};
    const ReadBytesAt read = tiff.Reader(); // the source holds it by reference
    MediaSource source(read, size);
    const std::optional<FoundDate> found = ReadTiffDate(source, 0, size);
    fuzz::RequireFoundDate(found);
    fuzz::RequireBoundedCost(tiff);

    if (size > 0xFFFF - 8)
        return 0;
    const auto length = static_cast<uint16_t>(size + 8);
    std::string jpeg = "\xFF\xD8\xFF\xE1";
    jpeg += static_cast<char>(length >> 8);
    jpeg += static_cast<char>(length & 0xFF);
    jpeg += std::string("Exif\0\0", 6);
    jpeg.append(reinterpret_cast<const char*>(data), size);
    jpeg += "\xFF\xD9";
    fuzz::InputFile wrapped{reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(),
                            jpeg.size()};
    const std::optional<FoundDate> inJpeg = ReadDateTaken(wrapped.Reader(), jpeg.size());
    fuzz::Require(inJpeg == found, "Exif in a JPEG reads as the TIFF structure alone");
    fuzz::RequireBoundedCost(wrapped);
    return 0;
}
